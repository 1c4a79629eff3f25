# make_installer.cmake - the Windows setup program from a mingw build: installs the package's
# files (the "product" component, what the zip holds) into a folder of its own, names each of them
# for installer.nsi, and runs makensis.
#
#   cmake -DBUILD_DIR=build/mingw [-DOUTPUT=file.exe] [-DVERSION_NUMBERS=a.b.c.d -DVERSION_TEXT=...]
#         -P packaging/make_installer.cmake
#
# Without OUTPUT the program lands beside the zip in <build>/package/. The version overrides are
# for the tests, which need a second setup program that is newer than the first.
cmake_minimum_required(VERSION 3.20)

if(NOT BUILD_DIR)
  message(FATAL_ERROR "make_installer.cmake: BUILD_DIR is not set")
endif()
set(settings ${BUILD_DIR}/packaging/installer-settings.cmake)
if(NOT EXISTS ${settings})
  message(FATAL_ERROR "make_installer.cmake: ${BUILD_DIR} is no Windows build (no ${settings})")
endif()
include(${settings})
if(NOT VELMIRA_MAKENSIS)
  message(FATAL_ERROR "make_installer.cmake: makensis not found; install Debian's nsis (scripts/setup.sh)")
endif()
if(NOT OUTPUT)
  set(OUTPUT ${VELMIRA_INSTALLER_FILE})
endif()
if(NOT VERSION_NUMBERS)
  set(VERSION_NUMBERS ${VELMIRA_VERSION_NUMBERS})
endif()
if(NOT VERSION_TEXT)
  set(VERSION_TEXT ${VELMIRA_VERSION_TEXT})
endif()
if(NOT VERSION_NUMBERS MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "make_installer.cmake: VERSION_NUMBERS must be four numbers, not '${VERSION_NUMBERS}'")
endif()

set(stage ${OUTPUT}.files)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage} --component product --strip
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_installer.cmake: cmake --install ${BUILD_DIR} failed")
endif()

# The installer takes every file the package holds; the uninstaller removes those and then the
# folders they made, deepest first, each only when it is empty.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
list(SORT files)
set(install_lines)
set(remove_lines)
set(folders)
foreach(file IN LISTS files)
  get_filename_component(folder ${file} DIRECTORY)
  string(REPLACE "/" "\\" windows_file "${file}")
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(REPLACE "$" "$$" source "${stage}/${file}")
  if(folder STREQUAL "")
    string(APPEND install_lines "  SetOutPath \"$INSTDIR\"\n")
  else()
    string(APPEND install_lines "  SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
  endif()
  string(APPEND install_lines "  File \"${source}\"\n")
  string(APPEND remove_lines "  Delete \"\${DIR}\\${windows_file}\"\n")
  while(NOT folder STREQUAL "")
    list(APPEND folders ${folder})
    get_filename_component(folder ${folder} DIRECTORY)
  endwhile()
endforeach()
# The demo cameras keep what a host wrote to them in a file of their demo home, made by their
# use: it belongs to the installation's demo home and goes with it (an upgrade in place keeps it).
string(APPEND remove_lines "  Delete \"\${DIR}\\demo-home\\config\\kvxsim-settings.json\"\n")
string(APPEND remove_lines "  RMDir \"\${DIR}\\demo-home\\config\"\n")
list(REMOVE_DUPLICATES folders)
list(SORT folders ORDER DESCENDING)  # a folder sorts after its parent
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder "${folder}")
  string(APPEND remove_lines "  RMDir \"\${DIR}\\${windows_folder}\"\n")
endforeach()
set(files_nsh ${stage}.nsh)
file(WRITE ${files_nsh} "!macro InstallProductFiles\n${install_lines}!macroend\n\n"
  "!macro RemoveProductFiles DIR\n${remove_lines}!macroend\n")

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
execute_process(COMMAND ${VELMIRA_MAKENSIS} -V2 -WX
    -DPRODUCT=${VELMIRA_PRODUCT} -DCOMPANY=${VELMIRA_COMPANY} -DCOPYRIGHT=${VELMIRA_COPYRIGHT}
    -DVERSION_TEXT=${VERSION_TEXT} -DVERSION_NUMBERS=${VERSION_NUMBERS}
    -DFILES=${files_nsh} -DOUTFILE=${OUTPUT}
    ${CMAKE_CURRENT_LIST_DIR}/installer.nsi
  RESULT_VARIABLE status)
file(REMOVE_RECURSE ${stage})
file(REMOVE ${files_nsh})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_installer.cmake: makensis failed")
endif()
