include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)
file(REMOVE_RECURSE ${CONSUMER_BUILD})
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${CONSUMER_BUILD} -DCMAKE_PREFIX_PATH=${PREFIX}
    "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(${CMAKE_COMMAND} --build ${CONSUMER_BUILD} --parallel)
run(${CONSUMER_BUILD}/consumer)
if(NOT last_output MATCHES "Shop: TComponent")
  message(FATAL_ERROR "unexpected output: ${last_output}")
endif()
