# The program, and the sprite and button module for other programs: the
# module's static libraries, their public headers under one include prefix,
# a CMake package with namespaced targets and a pkg-config file; the README
# and the licence; and the Debian package CPack makes from the same rules.
#
# The module is its three libraries, each offering the headers its
# bb_target_headers(PUBLIC) call names: those files themselves are installed,
# under include/button-bench/ by the path they have in the source tree, so a
# program includes "buttons/buttons.h" as the project does.
set(BB_MODULE_TARGETS platform sprites buttons)
set(BB_PACKAGE ButtonBench)
set(BB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${BB_PACKAGE})
set(BB_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/button-bench)

foreach(target ${BB_MODULE_TARGETS})
  add_library(${BB_PACKAGE}::${target} ALIAS ${target})
  # The headers are C++20: a program linking the module compiles as such.
  target_compile_features(${target} PUBLIC cxx_std_20)
  # Installed beside every other library: a name of their own.
  set_target_properties(${target} PROPERTIES OUTPUT_NAME buttonbench-${target})
endforeach()

if(NOT BB_INSTALL)
  return()
endif()

install(TARGETS button-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/docs/module.md
        DESTINATION ${BB_DOC_DIR})

install(TARGETS ${BB_MODULE_TARGETS} EXPORT ${BB_PACKAGE}Targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(target ${BB_MODULE_TARGETS})
  get_target_property(headers ${target} BB_PUBLIC_HEADERS)
  if(NOT headers)
    message(FATAL_ERROR "install: ${target} offers no public header")
  endif()
  foreach(header ${headers})
    file(RELATIVE_PATH spelling ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(directory ${spelling} DIRECTORY)
    install(FILES ${header} DESTINATION ${BB_INSTALL_INCLUDEDIR}/${directory})
  endforeach()
endforeach()

install(EXPORT ${BB_PACKAGE}Targets NAMESPACE ${BB_PACKAGE}:: DESTINATION ${BB_CMAKE_DIR})
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ButtonBenchConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/${BB_PACKAGE}Config.cmake
                              INSTALL_DESTINATION ${BB_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${BB_PACKAGE}ConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${BB_PACKAGE}Config.cmake
              ${PROJECT_BINARY_DIR}/${BB_PACKAGE}ConfigVersion.cmake
        DESTINATION ${BB_CMAKE_DIR})

# The pkg-config file finds its prefix from where it lies, so that one file
# serves whatever prefix `cmake --install --prefix` or the package gives.
set(BB_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH BB_PC_TO_PREFIX /${BB_PC_DIR} /)
string(REGEX REPLACE "/$" "" BB_PC_TO_PREFIX "${BB_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/button-bench.pc.in
               ${PROJECT_BINARY_DIR}/button-bench.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/button-bench.pc DESTINATION ${BB_PC_DIR})

# The Debian package: the same install rules under /usr. Its dependencies
# are what dpkg-shlibdeps finds the program linked against. The libraries
# being static, a program built on the module also needs the development
# packages of what they link; the package suggests them. Only this project's
# own build offers it: a parent project keeps its own packaging.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME button-bench)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The button-bench developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "interactive test bench for on-screen buttons drawn with hardware-accelerated sprites")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "One window shows a row of five round buttons cut from a button sheet,\n\
driven by mouse and keyboard, on SDL2 and OpenGL 3.3 core. The package also\n\
holds the sprite and button module it exercises (static libraries, headers,\n\
a CMake package and a pkg-config file) for other programs.\n\
.\n\
Licence: MIT.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The button-bench developers")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "libsdl2-dev, libepoxy-dev, libpng-dev, zlib1g-dev, libx11-dev, libwayland-dev")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
