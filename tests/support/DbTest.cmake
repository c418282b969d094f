# velt_add_db_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
#   Builds one GoogleTest program per driver from the same sources:
#   <name>_sqlite (labels db;sqlite) and <name>_postgresql (labels
#   db;postgresql, waiting for the throwaway server). Suites instantiated
#   with VELT_INSTANTIATE_DB_SUITE run on that program's driver.
function(velt_add_db_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  velt_add_test(${name}_sqlite SOURCES ${T_SOURCES} LIBS velt-platform ${T_LIBS}
    LABELS db sqlite ${T_LABELS})
  target_compile_definitions(${name}_sqlite PRIVATE VELT_DB_DRIVER_SQLITE)
  velt_add_test(${name}_postgresql SOURCES ${T_SOURCES} LIBS velt-platform ${T_LIBS}
    LABELS db postgresql ${T_LABELS} POSTGRES)
  target_compile_definitions(${name}_postgresql PRIVATE VELT_DB_DRIVER_POSTGRES)
endfunction()
