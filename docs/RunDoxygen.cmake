# Runs Doxygen on DOXYFILE and fails, printing them, on any warning in LOG.
get_filename_component(dir ${LOG} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(REMOVE ${LOG})
execute_process(COMMAND ${DOXYGEN} ${DOXYFILE} RESULT_VARIABLE rc)
set(warnings "")
if(EXISTS ${LOG})
  file(READ ${LOG} warnings)
endif()
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  # As Doxygen wrote them, one a line.
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${LOG})
  message(FATAL_ERROR "The reference has warnings (above; doxygen exit ${rc}); they are kept in ${LOG}.")
endif()
