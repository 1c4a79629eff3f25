# Rooms: each library of the product sees only the folders it may use.
option(VELMIRA_WARNINGS_AS_ERRORS "Build the product, the simulator and the tools with warnings as errors" ON)

# The product's rooms, and the rooms that lie inside one of them yet are none of the product's:
# the support library (platform/support/: programs started and waited for, registry writes,
# version texts) is for the simulator, the tools and the tests. A library defined in a product
# room that is given platform/ sees platform/ without support/, so an include of it does not
# compile there; every other library given platform/ sees all of it.
set(VELMIRA_PRODUCT_ROOMS adapter channel binding diag sdk host platform)
set(VELMIRA_ROOMS_APART platform/support)

# The links that make `room` visible, without the rooms in `hidden`: the room itself, or, when a
# hidden room lies inside it, each of its entries but that one (a new entry configures again).
function(_velmira_room_links room hidden out)
  set(inside "")
  foreach(apart IN LISTS hidden)
    if(apart MATCHES "^${room}/")
      list(APPEND inside ${apart})
    endif()
  endforeach()
  if(NOT inside)
    set(${out} ${room} PARENT_SCOPE)
    return()
  endif()
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}
    ${CMAKE_SOURCE_DIR}/${room}/*)
  set(links "")
  foreach(entry IN LISTS entries)
    if(NOT entry IN_LIST inside)
      _velmira_room_links(${entry} "${inside}" entry_links)
      list(APPEND links ${entry_links})
    endif()
  endforeach()
  set(${out} ${links} PARENT_SCOPE)
endfunction()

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
  # A library defined in a product room does not see the rooms apart, unless it is one of theirs.
  file(RELATIVE_PATH here ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${here}")
  set(hidden "")
  if(top IN_LIST VELMIRA_PRODUCT_ROOMS)
    foreach(apart IN LISTS VELMIRA_ROOMS_APART)
      if(NOT (here STREQUAL apart OR here MATCHES "^${apart}/"))
        list(APPEND hidden ${apart})
      endif()
    endforeach()
  endif()
  set(links "")
  foreach(room IN LISTS ARGN)
    _velmira_room_links(${room} "${hidden}" room_links)
    list(APPEND links ${room_links})
  endforeach()
  set(root ${CMAKE_BINARY_DIR}/rooms/${target})
  # A link left from an earlier room list would keep an include compiling here that a fresh
  # build refuses; only the links themselves go, never what they point to.
  file(GLOB_RECURSE present LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  foreach(entry IN LISTS present)
    if(IS_SYMLINK ${root}/${entry} AND NOT entry IN_LIST links)
      file(REMOVE ${root}/${entry})
    endif()
  endforeach()
  foreach(link_name IN LISTS links)
    set(link ${root}/${link_name})
    # A folder of single links from an earlier room list, whose links are gone by now.
    if(IS_DIRECTORY ${link} AND NOT IS_SYMLINK ${link})
      file(REMOVE_RECURSE ${link})
    endif()
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${link_name} ${link} RESULT linked SYMBOLIC)
      if(NOT linked EQUAL 0)
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
        return()
      endif()
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
endfunction()
