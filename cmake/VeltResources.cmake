# velt_embed_resources(<target> MODULE <module> FILES <file>...)
#   Embeds each file as a named binary resource of <module>; the name is the
#   file's base name in upper case without its extension. The resources are
#   registered when the library that holds them is loaded.
function(velt_embed_resources target)
  cmake_parse_arguments(R "" "MODULE" "FILES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  # A list would be split into several command arguments; "|" keeps it one.
  string(REPLACE ";" "|" files_arg "${R_FILES}")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DMODULE=${R_MODULE} "-DFILES=${files_arg}"
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${R_FILES} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Embedding resources of ${R_MODULE}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
