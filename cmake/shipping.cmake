# What a shipped binary carries besides its code: a version resource (Windows), and in release
# builds its debug information in a file of its own beside it, the binary itself stripped.
#
# The version is the project's (CMakeLists.txt) and the build tag VELMIRA_BUILD_TAG: the adapter's
# log prints the same "V<major>.<minor>.<patch>.<tag>" (adapter/CMakeLists.txt hands both over).
set(VELMIRA_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${VELMIRA_BUILD_TAG}")
# The same as four numbers, as Windows compares versions (the fixed file version, the setup program).
set(VELMIRA_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(VELMIRA_COMPANY "velmira")
set(VELMIRA_PRODUCT "VelmiraAdapterKorvex")
# The copyright runs from the first release to the year of the revision built, so that a build of
# an old revision says what that revision said (ASCII: the resource compiler takes no code page).
execute_process(COMMAND git log -1 --format=%cd --date=format:%Y
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE velmira_revision_year
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT velmira_revision_year MATCHES "^[0-9][0-9][0-9][0-9]$" OR velmira_revision_year LESS_EQUAL 2026)
  set(VELMIRA_COPYRIGHT "Copyright (C) 2026 ${VELMIRA_COMPANY}")
else()
  set(VELMIRA_COPYRIGHT "Copyright (C) 2026-${velmira_revision_year} ${VELMIRA_COMPANY}")
endif()

# Debug information is split off where the GNU tool chain can do it, in release builds only:
# the other builds are for developers and keep everything in the binary.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT MSVC AND CMAKE_OBJCOPY AND CMAKE_STRIP)
  set(VELMIRA_SPLIT_DEBUG_INFO ON)
else()
  set(VELMIRA_SPLIT_DEBUG_INFO OFF)
endif()

# velmira_version_resource(target description): a VERSIONINFO resource for a Windows binary.
# Its fixed file version is <major>.<minor>.<patch>.0 (the tag is no number); the texts carry the
# whole version as the log prints it.
function(velmira_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  enable_language(RC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(VERSION_FILE_TYPE VFT_APP)
  else()
    set(VERSION_FILE_TYPE VFT_DLL)
  endif()
  set(VERSION_DESCRIPTION "${description}")
  set(VERSION_ORIGINAL_FILE "$<TARGET_FILE_NAME:${target}>")
  string(REPLACE "." "," VERSION_NUMBERS "${VELMIRA_VERSION_NUMBERS}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/version.rc.in ${rc}.in @ONLY)
  # The original file name is known only at generation time.
  file(GENERATE OUTPUT ${rc} INPUT ${rc}.in)
  set_source_files_properties(${rc} PROPERTIES GENERATED ON)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# The targets whose objects end up in `target`: itself and every library it links, transitively.
function(velmira_linked_targets target out)
  set(seen ${${out}})
  if(NOT TARGET ${target} OR target IN_LIST seen)
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(type ${target} TYPE)
  set(links)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  foreach(link IN LISTS links)
    velmira_linked_targets(${link} seen)
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# velmira_split_debug_info(target): in release builds, compiles `target` and what it links with
# debug information, then moves that information into <file>.debug beside the binary, strips
# the binary and links the two (a debugger or addr2line given the .debug file reads a crash
# address of the shipped binary). Call it where the target is defined.
function(velmira_split_debug_info target)
  if(NOT VELMIRA_SPLIT_DEBUG_INFO)
    return()
  endif()
  set(targets)
  velmira_linked_targets(${target} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${t} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-g>)
    endif()
  endforeach()
  set(binary $<TARGET_FILE:${target}>)
  set(debug $<TARGET_FILE:${target}>.debug)
  # The link is made from the binary's folder so that it names the file alone, not its path.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${binary} ${debug}
    COMMAND ${CMAKE_STRIP} --strip-all ${binary}
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
