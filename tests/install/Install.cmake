# Installs this build into a fresh scratch prefix, the one every install
# test then reads: a header or library left from an earlier install would
# pass for an installed one.
include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)
file(REMOVE_RECURSE ${PREFIX})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
