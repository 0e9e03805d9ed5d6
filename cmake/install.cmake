# The program, and the sprite and button module for other programs: the
# module's static libraries, their public headers under one include prefix,
# a CMake package with namespaced targets and a pkg-config file; the README,
# the licence, the module's guide, the manual page, the desktop entry and its
# icons; and, with BB_DEBIAN, the two Debian packages CPack makes from the
# same rules (scripts/package).
#
# Two install components: `program` (the program and what a desktop and man
# want of it) and `development` (the module), which are the packages
# button-bench and libbuttonbench-dev.
#
# The module is its three libraries, each offering the headers its
# bb_target_headers(PUBLIC) call names: those files themselves are installed,
# under include/button-bench/ by the path they have in the source tree, so a
# program includes "buttons/buttons.h" as the project does.
set(BB_MODULE_TARGETS platform sprites buttons)
set(BB_PACKAGE ButtonBench)
set(BB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${BB_PACKAGE})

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

option(BB_DEBIAN "Lay the install out as the Debian packages have it, and offer them to CPack" OFF)
set(BB_DEBIAN_MAINTAINER "" CACHE STRING "The packages' Maintainer, \"Name <address>\"")
set(BB_DEBIAN_DATE "" CACHE STRING "The changelog entry's date, as date -R writes it")
set(BB_DEBIAN_SOURCE_DIR ${PROJECT_SOURCE_DIR}/packaging)

# One documentation directory for a plain install; one a package on Debian,
# each with the copyright file and the changelog instead of the licence.
if(BB_DEBIAN)
  if(NOT BB_DEBIAN_MAINTAINER MATCHES "^[^<>@]+ <[^<> ]+@[^<> ]+>$")
    message(FATAL_ERROR "BB_DEBIAN needs BB_DEBIAN_MAINTAINER=\"Name <address>\" "
                        "(scripts/package takes it from DEBFULLNAME and DEBEMAIL), "
                        "not '${BB_DEBIAN_MAINTAINER}'")
  endif()
  if(BB_DEBIAN_DATE STREQUAL "")
    message(FATAL_ERROR "BB_DEBIAN needs BB_DEBIAN_DATE, the changelog's date (date -R)")
  endif()
  set(BB_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/button-bench)
  set(BB_DEV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/libbuttonbench-dev)
else()
  set(BB_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/button-bench)
  set(BB_DEV_DOC_DIR ${BB_DOC_DIR})
endif()

# Files compressed as Debian keeps them: gzip -9, without name or time.
function(bb_gzip input output)
  add_custom_command(OUTPUT ${output} COMMAND gzip -9nc ${input} > ${output}
                     DEPENDS ${input} VERBATIM)
endfunction()

# The manual page, stamped with the version.
configure_file(${BB_DEBIAN_SOURCE_DIR}/button-bench.1 ${PROJECT_BINARY_DIR}/man/button-bench.1
               @ONLY)
bb_gzip(${PROJECT_BINARY_DIR}/man/button-bench.1 ${PROJECT_BINARY_DIR}/man/button-bench.1.gz)
set(bb_compressed ${PROJECT_BINARY_DIR}/man/button-bench.1.gz)
if(BB_DEBIAN)
  configure_file(${BB_DEBIAN_SOURCE_DIR}/changelog ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  bb_gzip(${PROJECT_BINARY_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  list(APPEND bb_compressed ${PROJECT_BINARY_DIR}/debian/changelog.gz)
endif()
add_custom_target(bb-install-files ALL DEPENDS ${bb_compressed})

# With `--strip` (and in the packages) runs strip with `options` on the
# installed `files` of `component`, as Debian's dh_strip does: what CMake's
# own stripping leaves.
function(bb_strip_installed component files)
  set(options "${ARGN}")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(file ${files})
        execute_process(COMMAND \"${CMAKE_STRIP}\" ${options}
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()" COMPONENT ${component})
endfunction()

install(TARGETS button-bench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
bb_strip_installed(program "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:button-bench>"
                   --remove-section=.comment --remove-section=.note)
install(FILES ${PROJECT_BINARY_DIR}/man/button-bench.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${BB_DEBIAN_SOURCE_DIR}/button-bench.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT program)
# The icon in each size tools/make-art draws it.
file(GLOB bb_icons ${PROJECT_SOURCE_DIR}/assets/icons/button-bench-*.png)
foreach(icon ${bb_icons})
  string(REGEX REPLACE ".*-([0-9]+)\\.png$" "\\1" size ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
          RENAME button-bench.png COMPONENT program)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${BB_DOC_DIR} COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/docs/module.md DESTINATION ${BB_DEV_DOC_DIR}
        COMPONENT development)
# The guide's whole program with its sheet, so that a user of the installed
# module has a sheet to start from and a program that builds as it stands.
install(FILES ${PROJECT_SOURCE_DIR}/examples/minimal/CMakeLists.txt
              ${PROJECT_SOURCE_DIR}/examples/minimal/main.cpp
              ${PROJECT_SOURCE_DIR}/examples/minimal/sheet.png
        DESTINATION ${BB_DEV_DOC_DIR}/examples/minimal COMPONENT development)
if(BB_DEBIAN)
  foreach(component_dir "program;${BB_DOC_DIR}" "development;${BB_DEV_DOC_DIR}")
    list(GET component_dir 0 component)
    list(GET component_dir 1 dir)
    install(FILES ${BB_DEBIAN_SOURCE_DIR}/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${dir} COMPONENT ${component})
  endforeach()
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${BB_DOC_DIR} COMPONENT program)
endif()

install(TARGETS ${BB_MODULE_TARGETS} EXPORT ${BB_PACKAGE}Targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# `cmake --install --strip` (and the packages) strip the archives as Debian's
# dh_strip does: debug information, comments and notes, deterministically.
set(bb_archives)
foreach(target ${BB_MODULE_TARGETS})
  list(APPEND bb_archives "${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${target}>")
endforeach()
bb_strip_installed(development "${bb_archives}" --strip-debug --remove-section=.comment
                   --remove-section=.note --enable-deterministic-archives)
foreach(target ${BB_MODULE_TARGETS})
  get_target_property(headers ${target} BB_PUBLIC_HEADERS)
  if(NOT headers)
    message(FATAL_ERROR "install: ${target} offers no public header")
  endif()
  foreach(header ${headers})
    file(RELATIVE_PATH spelling ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(directory ${spelling} DIRECTORY)
    install(FILES ${header} DESTINATION ${BB_INSTALL_INCLUDEDIR}/${directory}
            COMPONENT development)
  endforeach()
endforeach()

install(EXPORT ${BB_PACKAGE}Targets NAMESPACE ${BB_PACKAGE}:: DESTINATION ${BB_CMAKE_DIR}
        COMPONENT development)
include(CMakePackageConfigHelpers)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ButtonBenchConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/${BB_PACKAGE}Config.cmake
                              INSTALL_DESTINATION ${BB_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${BB_PACKAGE}ConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/${BB_PACKAGE}Config.cmake
              ${PROJECT_BINARY_DIR}/${BB_PACKAGE}ConfigVersion.cmake
        DESTINATION ${BB_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds its prefix from where it lies, so that one file
# serves whatever prefix `cmake --install --prefix` or the package gives.
set(BB_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH BB_PC_TO_PREFIX /${BB_PC_DIR} /)
string(REGEX REPLACE "/$" "" BB_PC_TO_PREFIX "${BB_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/button-bench.pc.in
               ${PROJECT_BINARY_DIR}/button-bench.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/button-bench.pc DESTINATION ${BB_PC_DIR}
        COMPONENT development)

# The Debian packages: the same install rules under /usr, one package a
# component. The program's dependencies are what dpkg-shlibdeps finds it
# linked against; the module's libraries being static, a program built on
# them also needs the development packages of what they link (and pkg-config,
# which the CMake package and the .pc file need). Only this project's own
# build offers them: a parent project keeps its own packaging.
if(NOT PROJECT_IS_TOP_LEVEL OR NOT BB_DEBIAN)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME button-bench)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The button-bench developers")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BB_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME button-bench)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "test bench for on-screen buttons drawn with sprites
One window shows a row of five round buttons cut from a button sheet, with
a pointer arrow drawn by the program, driven by mouse and keyboard, on SDL2
and OpenGL 3.3 core, through X11 or natively on Wayland. It exercises the
sprite and button module of libbuttonbench-dev.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libbuttonbench-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libsdl2-dev, libepoxy-dev, libpng-dev, zlib1g-dev, libx11-dev, libwayland-dev, pkgconf | pkg-config")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "sprite and button module of button-bench (static libraries)
Hardware-accelerated sprites and the buttons made of them, over SDL2 and
OpenGL 3.3 core, with a null backend for tests: the static libraries, their
C++20 headers, a CMake package (ButtonBench) and a pkg-config file
(button-bench), and the module's guide.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
