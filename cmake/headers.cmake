# bb_target_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <header>...)
#
# Makes the listed headers includable by the path they have from the source
# root ("platform/platform.h"): by the target itself, and for PUBLIC and
# INTERFACE also by whatever links it. Nothing else is reachable that way:
# each call fills an include tree of its own in the build directory with links
# to just these headers, so a file can include only the headers of its own
# target and of the targets it links, and the layering the links state is the
# layering the compiler enforces. One call per target and scope.
function(bb_target_headers target scope)
  string(TOLOWER ${scope} kind)
  set(root ${CMAKE_BINARY_DIR}/include/${target}/${kind})
  file(REMOVE_RECURSE ${root})
  foreach(header ${ARGN})
    get_filename_component(source ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "bb_target_headers(${target}): no header ${source}")
    endif()
    file(RELATIVE_PATH spelling ${CMAKE_SOURCE_DIR} ${source})
    get_filename_component(directory ${root}/${spelling} DIRECTORY)
    file(MAKE_DIRECTORY ${directory})
    file(CREATE_LINK ${source} ${root}/${spelling} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
