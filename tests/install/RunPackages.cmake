# What a package manager and a plain Makefile see of an installed velt: the
# libraries' SONAMEs, a CMake version check that refuses another major
# version, and pkg-config files a one-file program builds with.
include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Every library names its major version.
file(GLOB pcdirs ${PREFIX}/lib*/pkgconfig ${PREFIX}/lib/*/pkgconfig)
list(GET pcdirs 0 pcdir)
get_filename_component(libdir ${pcdir} DIRECTORY)
foreach(lib velt-platform veltcore veltdesign velt-qt)
  if(lib STREQUAL "velt-qt" AND NOT EXISTS ${libdir}/libvelt-qt.so)
    continue()
  endif()
  run(readelf -d ${libdir}/lib${lib}.so)
  if(NOT last_output MATCHES "Library soname: \\[lib${lib}\\.so\\.${MAJOR}\\]")
    message(FATAL_ERROR "lib${lib}.so has no SONAME of major version ${MAJOR}:\n${last_output}")
  endif()
  if(NOT EXISTS ${libdir}/lib${lib}.so.${VERSION})
    message(FATAL_ERROR "lib${lib}.so.${VERSION} is not installed")
  endif()
endforeach()

# find_package of another major version fails and says why.
file(WRITE ${WORK}/too-new/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.22)\nproject(too_new LANGUAGES CXX)\nfind_package(velt 99 REQUIRED)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/too-new -B ${WORK}/too-new-build -DCMAKE_PREFIX_PATH=${PREFIX}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "find_package(velt 99) was accepted by velt ${VERSION}")
endif()
if(NOT err MATCHES "requested version \"99\"" OR NOT err MATCHES "version: ${VERSION}")
  message(FATAL_ERROR "find_package(velt 99) failed without naming the versions:\n${err}")
endif()

# pkg-config alone builds and runs a program.
set(ENV{PKG_CONFIG_PATH} ${pcdir})
run(pkg-config --modversion velt)
string(STRIP "${last_output}" pcversion)
if(NOT pcversion STREQUAL VERSION)
  message(FATAL_ERROR "velt.pc says version ${pcversion}, the build is ${VERSION}")
endif()
run(pkg-config --cflags --libs velt)
string(STRIP "${last_output}" pcflags)
separate_arguments(pcflags UNIX_COMMAND "${pcflags}")
separate_arguments(extra UNIX_COMMAND "${FLAGS}")
run(${CXX} ${extra} ${SOURCE} -o ${WORK}/plain ${pcflags} -Wl,-rpath,${libdir})
run(${WORK}/plain)
if(NOT last_output MATCHES "Till 7 velt ${VERSION} library ${VERSION}")
  message(FATAL_ERROR "unexpected output: ${last_output}")
endif()
if(EXISTS ${pcdir}/velt-qt.pc)
  run(pkg-config --exists --print-errors velt-qt)
endif()
