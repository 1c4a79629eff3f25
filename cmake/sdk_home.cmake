# sdk_home_library(target output_name home): names a library as the SDK does (no "lib" on
# Windows), puts it into the bin folder of an SDK home and lets only the Kvx names out.
set(SDK_HOME_EXPORT_MAP ${CMAKE_CURRENT_LIST_DIR}/sdk_home_exports.map)

function(sdk_home_library target output_name home)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name}
    # The generator expression keeps multi-configuration generators from adding a subfolder.
    RUNTIME_OUTPUT_DIRECTORY $<1:${home}/bin>
    LIBRARY_OUTPUT_DIRECTORY $<1:${home}/bin>
    ARCHIVE_OUTPUT_DIRECTORY $<1:${CMAKE_CURRENT_BINARY_DIR}/import/${target}>
    PDB_OUTPUT_DIRECTORY $<1:${home}/bin>)
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
  endif()
  target_link_libraries(${target} PRIVATE velmira_platform)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${target} PRIVATE -Wl,--version-script=${SDK_HOME_EXPORT_MAP})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SDK_HOME_EXPORT_MAP})
  endif()
endfunction()
