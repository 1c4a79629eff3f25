# The release package: what a user unpacks (cpack; scripts/package.sh makes it).
#
#   bin/              the adapter and zikhost, the reference host that loads the adapter beside it
#   demo-home/bin/    the simulated camera SDK with the plain transform library: an SDK home to
#                     point KORVEX_HOME at for a first try
#   aravis-home/bin/  (Linux, where Aravis was found) the camera SDK on Aravis, for real cameras
#   registry/         two .reg files that switch the adapter's log on and off
#   INSTALL.txt       where everything goes
#
# The Windows builds make a setup program of the same files too (packaging/installer.nsi): the
# target "installer" writes <package name>-setup.exe beside the zip.
#
# The release builds also make a second archive, "-debug", with the adapter's debug information
# (cmake/shipping.cmake): kept by us to read a crash address of exactly this build.
if(WIN32)
  set(VELMIRA_PACKAGE_SYSTEM win64)
  set(VELMIRA_PACKAGE_GENERATOR ZIP)
  set(VELMIRA_TEXT_LINE_ENDS CRLF)
  set(VELMIRA_INSTALL_TEXT ${CMAKE_SOURCE_DIR}/packaging/INSTALL-windows.txt.in)
else()
  set(VELMIRA_PACKAGE_SYSTEM ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
  set(VELMIRA_PACKAGE_GENERATOR TGZ)
  set(VELMIRA_TEXT_LINE_ENDS UNIX)
  set(VELMIRA_INSTALL_TEXT ${CMAKE_SOURCE_DIR}/packaging/INSTALL-linux.txt.in)
endif()

# The libraries' own files only: neither import libraries nor a build folder's run path.
function(velmira_install_libraries destination)
  foreach(target IN LISTS ARGN)
    install(TARGETS ${target}
      RUNTIME DESTINATION ${destination} COMPONENT product
      LIBRARY DESTINATION ${destination} COMPONENT product)
  endforeach()
endfunction()

# The adapter as the build left it: stripped already in release builds, its debug link intact.
install(PROGRAMS $<TARGET_FILE:VelmiraAdapterKorvex> DESTINATION bin COMPONENT product)
install(TARGETS zikhost RUNTIME DESTINATION bin COMPONENT product)
velmira_install_libraries(demo-home/bin KvxC KvxImageTransform_plain)
if(TARGET KvxC_aravis)
  velmira_install_libraries(aravis-home/bin KvxC_aravis KvxImageTransform_aravis)
endif()

set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(VELMIRA_ARAVIS_HOME_LINE "")
if(TARGET KvxC_aravis)
  set(VELMIRA_ARAVIS_HOME_LINE "  aravis-home/bin/                 the camera SDK on Aravis 0.8, for real GigE Vision and USB3\n                                   Vision cameras (needs the system's Aravis 0.8 library)\n")
endif()
# Registry files in the format regedit writes (ANSI with CR LF is what it reads, too).
foreach(switch on off)
  if(switch STREQUAL "on")
    set(ENABLE_LOG 00000001)
  else()
    set(ENABLE_LOG 00000000)
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/packaging/AdapterKorvex-log.reg.in
    ${packaging_out}/AdapterKorvex-log-${switch}.reg @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${packaging_out}/AdapterKorvex-log-${switch}.reg DESTINATION registry COMPONENT product)
endforeach()
configure_file(${VELMIRA_INSTALL_TEXT} ${packaging_out}/INSTALL.txt @ONLY NEWLINE_STYLE ${VELMIRA_TEXT_LINE_ENDS})
install(FILES ${packaging_out}/INSTALL.txt DESTINATION . COMPONENT product)

set(VELMIRA_PACKAGE_COMPONENTS product)
if(VELMIRA_SPLIT_DEBUG_INFO)
  install(FILES $<TARGET_FILE:VelmiraAdapterKorvex>.debug DESTINATION bin COMPONENT symbols)
  list(APPEND VELMIRA_PACKAGE_COMPONENTS symbols)
endif()

set(CPACK_PACKAGE_NAME ${VELMIRA_PRODUCT})
set(CPACK_PACKAGE_VENDOR ${VELMIRA_COMPANY})
set(CPACK_PACKAGE_VERSION ${VELMIRA_VERSION_TEXT})
set(CPACK_PACKAGE_FILE_NAME ${VELMIRA_PRODUCT}-${VELMIRA_VERSION_TEXT}-${VELMIRA_PACKAGE_SYSTEM})
set(CPACK_GENERATOR ${VELMIRA_PACKAGE_GENERATOR})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_COMPONENTS_ALL ${VELMIRA_PACKAGE_COMPONENTS})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_PRODUCT_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_ARCHIVE_SYMBOLS_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}-debug)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
# zikhost and the demo libraries lose their symbol tables; the adapter is installed as a file
# and keeps the debug link its build gave it.
set(CPACK_STRIP_FILES ON)
include(CPack)

# The setup program: makensis, from Debian's nsis package, run by packaging/make_installer.cmake on
# the files the zip holds. The script reads what it needs of this build from the settings file, so
# that the tests can run it too, with another version.
if(WIN32)
  find_program(VELMIRA_MAKENSIS makensis)
  set(VELMIRA_INSTALLER_FILE ${CMAKE_BINARY_DIR}/package/${VELMIRA_PRODUCT}-${VELMIRA_VERSION_TEXT}-${VELMIRA_PACKAGE_SYSTEM}-setup.exe)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/installer-settings.cmake.in ${packaging_out}/installer-settings.cmake @ONLY)
  add_custom_target(installer
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -P ${CMAKE_SOURCE_DIR}/packaging/make_installer.cmake
    COMMENT "Making the setup program ${VELMIRA_INSTALLER_FILE}"
    VERBATIM)
  add_dependencies(installer VelmiraAdapterKorvex zikhost KvxC KvxImageTransform_plain)
endif()
