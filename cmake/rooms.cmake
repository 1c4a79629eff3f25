# Rooms: each library of the product sees only the folders it may use.
option(VELMIRA_WARNINGS_AS_ERRORS "Build the product, the simulator and the tools with warnings as errors" ON)
#
# velmira_rooms(target room...) gives `target` an include folder of its own in the build tree
# that holds links to exactly these rooms (a room may be a sub-folder of the tree), so an
# include of any other room does not compile. Where links cannot be made (a Windows host without
# the right to make them), the whole tree is the include folder instead and only the other
# builds enforce the direction.
function(velmira_rooms target)
  # Every fenced library (the product's rooms, the simulator, the tools) is also built with its
  # warnings as errors, in every preset.
  if(VELMIRA_WARNINGS_AS_ERRORS)
    if(MSVC)
      target_compile_options(${target} PRIVATE /WX)
    else()
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  set(root ${CMAKE_BINARY_DIR}/rooms/${target})
  # A link left from an earlier room list would keep an include compiling here that a fresh
  # build refuses; only the links themselves go, never what they point to.
  file(GLOB_RECURSE present LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(entry IN LISTS present)
    if(IS_SYMLINK ${root}/${entry} AND NOT entry IN_LIST ARGN)
      file(REMOVE ${root}/${entry})
    endif()
  endforeach()
  foreach(room IN LISTS ARGN)
    set(link ${root}/${room})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${room} ${link} RESULT linked SYMBOLIC)
      if(NOT linked EQUAL 0)
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
        return()
      endif()
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()
