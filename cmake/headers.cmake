# bb_target_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <header>...)
#
# Makes the listed headers includable by the path they have from the source
# root ("platform/platform.h"): by the target itself, and for PUBLIC and
# INTERFACE also by whatever links it. Nothing else is reachable that way:
# each call fills an include tree of its own in the build directory with links
# to just these headers, so a file can include only the headers of its own
# target and of the targets it links, and the layering the links state is the
# layering the compiler enforces. One call per target and scope.
#
# Installed, the PUBLIC and INTERFACE headers keep that spelling under one
# prefix (BB_INSTALL_INCLUDEDIR): the include tree is a build path, so the
# target offers it only in the build, and the installed prefix instead. The
# target's BB_PUBLIC_HEADERS property lists them for the install rules.
set(BB_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/button-bench)
function(bb_target_headers target scope)
  string(TOLOWER ${scope} kind)
  set(root ${PROJECT_BINARY_DIR}/include/${target}/${kind})
  file(REMOVE_RECURSE ${root})
  foreach(header ${ARGN})
    get_filename_component(source ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "bb_target_headers(${target}): no header ${source}")
    endif()
    file(RELATIVE_PATH spelling ${PROJECT_SOURCE_DIR} ${source})
    get_filename_component(directory ${root}/${spelling} DIRECTORY)
    file(MAKE_DIRECTORY ${directory})
    file(CREATE_LINK ${source} ${root}/${spelling} SYMBOLIC)
    if(NOT scope STREQUAL "PRIVATE")
      set_property(TARGET ${target} APPEND PROPERTY BB_PUBLIC_HEADERS ${source})
    endif()
  endforeach()
  if(scope STREQUAL "PRIVATE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>
                                                  $<INSTALL_INTERFACE:${BB_INSTALL_INCLUDEDIR}>)
  endif()
endfunction()
