include(CMakePackageConfigHelpers)
set(VELT_EXPORTED velt-platform veltcore veltdesign)
set(VELT_HAS_QT 0)
if(TARGET velt-qt)
  list(APPEND VELT_EXPORTED velt-qt)
  set(VELT_HAS_QT 1)
endif()
install(TARGETS ${VELT_EXPORTED} EXPORT veltTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(dir platform/core platform/controls platform/db platform/design veltcore veltdesign widgetset/qt)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velt/${dir}
    FILES_MATCHING PATTERN "*.h" PATTERN "*Internal.h" EXCLUDE PATTERN "resources" EXCLUDE)
endforeach()
install(EXPORT veltTargets NAMESPACE velt:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/velt)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/veltConfig.cmake.in
  ${CMAKE_BINARY_DIR}/veltConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/velt)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/veltConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/veltConfig.cmake ${CMAKE_BINARY_DIR}/veltConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/velt)
