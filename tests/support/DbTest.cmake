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

# velt_add_input_test(<name> SOURCES ... [LIBS ...] [LABELS ...])
#   Controls over data under a user's input: one program per widget set and
#   driver, <name>_headless_<driver> and <name>_qt_<driver> (the Qt ones on
#   the offscreen platform, labelled qt), each with the control suite's user
#   (tests/controls/WidgetSetUsers.cpp) and labels db;<driver>.
function(velt_add_input_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  set(sources ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/controls/WidgetSetUsers.cpp)
  foreach(driver sqlite postgresql)
    if(driver STREQUAL "sqlite")
      set(def VELT_DB_DRIVER_SQLITE)
      set(opts "")
    else()
      set(def VELT_DB_DRIVER_POSTGRES)
      set(opts POSTGRES)
    endif()
    velt_add_test(${name}_headless_${driver} SOURCES ${sources} LIBS velt-platform ${T_LIBS}
      LABELS db ${driver} ${T_LABELS} ${opts})
    target_include_directories(${name}_headless_${driver} PRIVATE ${PROJECT_SOURCE_DIR}/tests/controls)
    target_compile_definitions(${name}_headless_${driver} PRIVATE ${def})
    if(TARGET velt-qt)
      find_package(Qt6 REQUIRED COMPONENTS Test)
      velt_add_test(${name}_qt_${driver} SOURCES ${sources} LIBS ${T_LIBS} velt-qt Qt6::Test
        LABELS db ${driver} ${T_LABELS} qt QT ${opts})
      target_include_directories(${name}_qt_${driver} PRIVATE ${PROJECT_SOURCE_DIR}/tests/controls)
      target_compile_definitions(${name}_qt_${driver} PRIVATE ${def} VELT_TEST_QT)
    endif()
  endforeach()
endfunction()
