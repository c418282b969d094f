include(CMakePackageConfigHelpers)
set(VELT_EXPORTED velt-platform veltcore veltdesign)
set(VELT_HAS_QT 0)
if(TARGET velt-qt)
  list(APPEND VELT_EXPORTED velt-qt)
  set(VELT_HAS_QT 1)
endif()
# Each library carries the version and a SONAME of its major version: a
# program built against one major version never loads another.
set_target_properties(${VELT_EXPORTED} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
install(TARGETS ${VELT_EXPORTED} EXPORT veltTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The public headers, by name. Every other header is named *Internal.h and
# stays in the source tree; a header that is neither stops the configure, so
# none is installed or withheld by accident.
set(VELT_PUBLIC_HEADERS
  platform/core/Busy.h
  platform/core/Classes.h
  platform/core/Events.h
  platform/core/Exception.h
  platform/core/Formats.h
  platform/core/Resources.h
  platform/core/Set.h
  platform/core/Streaming.h
  platform/core/SysUtils.h
  platform/core/TypInfo.h
  platform/core/UnicodeCase.h
  platform/controls/Buttons.h
  platform/controls/Controls.h
  platform/controls/Dialogs.h
  platform/controls/Forms.h
  platform/controls/Graphics.h
  platform/controls/Grids.h
  platform/controls/Keyboard.h
  platform/controls/StdCtrls.h
  platform/controls/ExtCtrls.h
  platform/controls/WidgetSet.h
  platform/db/DB.h
  platform/db/DBCtrls.h
  platform/db/DBDataLinks.h
  platform/db/DBFilter.h
  platform/db/DBGrids.h
  platform/db/DBRecordWindow.h
  platform/db/DBTables.h
  platform/db/DBValue.h
  platform/db/Drivers.h
  platform/design/Designer.h
  platform/design/Packages.h
  veltcore/DBFieldComboBox.h
  veltcore/DBFilterGrid.h
  veltcore/DBGridTitleSort.h
  veltcore/DBLocateEdit.h
  veltcore/DBSortComboBox.h
  veltcore/Velt_Shared.h
  veltdesign/DBGridTitleSort_Design.h)
set(VELT_QT_PUBLIC_HEADERS widgetset/qt/QtWidgetSet.h)

file(GLOB_RECURSE velt_all_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/platform/*.h ${PROJECT_SOURCE_DIR}/veltcore/*.h
  ${PROJECT_SOURCE_DIR}/veltdesign/*.h ${PROJECT_SOURCE_DIR}/widgetset/*.h)
foreach(h ${velt_all_headers})
  if(NOT h MATCHES "Internal\\.h$" AND NOT h IN_LIST VELT_PUBLIC_HEADERS AND NOT h IN_LIST VELT_QT_PUBLIC_HEADERS)
    message(FATAL_ERROR "${h} is neither a listed public header (cmake/VeltInstall.cmake) nor named *Internal.h")
  endif()
endforeach()

set(velt_installed ${VELT_PUBLIC_HEADERS})
if(TARGET velt-qt)
  list(APPEND velt_installed ${VELT_QT_PUBLIC_HEADERS})
endif()
foreach(h ${velt_installed})
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${h})
    message(FATAL_ERROR "public header ${h} does not exist")
  endif()
  get_filename_component(dir ${h} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${h} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velt/${dir})
endforeach()

install(FILES ${CMAKE_BINARY_DIR}/include/velt/Version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velt)

install(EXPORT veltTargets NAMESPACE velt:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/velt)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/velt-config.cmake.in
  ${CMAKE_BINARY_DIR}/velt-config.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/velt
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
# Another major version is refused: find_package(velt 1) does not take 0.x.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/velt-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/velt-config.cmake ${CMAKE_BINARY_DIR}/velt-config-version.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/velt)

# pkg-config files for builds without CMake, found relative to where they lie. The libraries link their
# database clients themselves; a static link would need them too.
set(VELT_PC_PRIVATE_LIBS "-lsqlite3 -lpq")
# Relative to the file itself, so an installed tree can move.
file(RELATIVE_PATH VELT_PC_TO_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
configure_file(${PROJECT_SOURCE_DIR}/cmake/velt.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/velt.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/velt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(TARGET velt-qt)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/velt-qt.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/velt-qt.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/velt-qt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
