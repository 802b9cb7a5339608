# What the package holds besides the programs and libraries (man pages, bash
# completion, pkg-config file, the documents Debian asks for), the target
# that builds only what is installed, and the Debian packages made by CPack:
# composer-form (the programs and their data) and composer-form-dev (the
# libraries, headers, CMake package and pkg-config file).

set(CF_RELEASE_DATE "Sun, 03 Jan 2027 00:00:00 +0000")  # of PROJECT_VERSION, in the Debian changelog
set(CF_MAINTAINER "Composer Form developers <composer-form@example.org>")
find_program(CF_GZIP gzip REQUIRED)

get_property(cf_programs GLOBAL PROPERTY CF_INSTALLED_PROGRAMS)
get_property(cf_installed_targets GLOBAL PROPERTY CF_INSTALLED_TARGETS)

# Man pages, compressed as Debian wants them (-n: no time stamp, so the
# package is the same from one build to the next).
set(cf_man_pages)
foreach(program IN LISTS cf_programs)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${CF_GZIP} ${PROJECT_SOURCE_DIR}/man/${program}.1 ${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${program}.1
    VERBATIM)
  list(APPEND cf_man_pages ${page})
  install(FILES ${PROJECT_SOURCE_DIR}/completions/${program}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT runtime)
endforeach()
install(FILES ${cf_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

# Each package's copyright and changelog, where Debian looks for them.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE cf_license)
string(REGEX REPLACE "\n\n" "\n.\n" cf_license_paragraphs "${cf_license}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" cf_license_indented "${cf_license_paragraphs}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" cf_copyright_line "${cf_license}")
set(cf_copyright_holder "${CMAKE_MATCH_1}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
  COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh ${CF_GZIP} ${PROJECT_BINARY_DIR}/doc/changelog
          ${PROJECT_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog
  VERBATIM)
add_custom_target(package_documents ALL DEPENDS ${cf_man_pages} ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/composer-form COMPONENT runtime)
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/composer-form-dev COMPONENT dev)

# The pkg-config file, written at install time so that it names the prefix
# the files go to (cmake --install --prefix, make install PREFIX=...).
# The libraries are static: every one a program may need is on its line, in
# link order, with what they link in turn.
set(cf_link_order form formfile textpage assets gfx picture_png platform_start platform_window
    platform_monitor platform_terminal platform_speaker platform_sdl platform_ansi platform)
set(CF_PC_LIBS "")
foreach(library IN LISTS cf_link_order)
  string(APPEND CF_PC_LIBS " -lcf_${library}")
endforeach()
foreach(system_library IN LISTS CMAKE_DL_LIBS)
  string(APPEND CF_PC_LIBS " -l${system_library}")
endforeach()
set(prefix "@prefix@")  # filled in at install time, below
configure_file(${PROJECT_SOURCE_DIR}/cmake/composer-form.pc.in ${PROJECT_BINARY_DIR}/composer-form.pc.in @ONLY)
unset(prefix)
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/composer-form.pc.in\" \"${PROJECT_BINARY_DIR}/composer-form.pc\" @ONLY)
" COMPONENT dev)
install(FILES ${PROJECT_BINARY_DIR}/composer-form.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# A stripped install (cmake --install --strip, CPack) strips the static
# libraries of their debugging sections, and all of the compiler's notes, as
# Debian's packages do.
find_program(CF_STRIP NAMES ${CMAKE_STRIP} strip)
set(cf_stripped)
foreach(library IN LISTS cf_link_order)
  list(APPEND cf_stripped "${CMAKE_INSTALL_LIBDIR}/libcf_${library}.a|dev|--strip-debug")
endforeach()
foreach(program IN LISTS cf_programs)
  list(APPEND cf_stripped "${CMAKE_INSTALL_BINDIR}/${program}|runtime|--strip-unneeded")
endforeach()
foreach(entry IN LISTS cf_stripped)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 file)
  list(GET entry 1 component)
  list(GET entry 2 how)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CF_STRIP}\" ${how} --remove-section=.comment --remove-section=.note
        --enable-deterministic-archives \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  " COMPONENT ${component})
endforeach()

# Only what is installed, so that make install builds no tests.
add_custom_target(installables)
add_dependencies(installables ${cf_installed_targets} package_documents)
foreach(data_target demo_font vga_fonts)
  if(TARGET ${data_target})
    add_dependencies(installables ${data_target})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME composer-form)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${CF_MAINTAINER}")
# CPackDeb puts this summary before each package's own description unless it
# is CPack's default; each package's description starts with its own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME composer-form)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
# The window and the speaker load SDL2 when they are first used; the text
# programs run without it.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "DOS-era composer application form, with its reader
A full-screen colour form of sixteen questions that composers filled in to
join a music group, re-created for Linux terminals and desktop windows.

This package holds composer-form (the form), form-reader (shows the saved
forms as text, CSV or JSON), gfxdemo (a tour of the VGA graphics library, in
a window or in the terminal) and assetkit (makes and checks the graphics
library's font and packed files), with the fonts they use.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME composer-form-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "composer-form (= ${PROJECT_VERSION}), libncurses-dev, libpng-dev, zlib1g-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION "text page and VGA graphics libraries of composer-form
Static libraries and headers for DOS-style programs on Linux: virtual 80x25
text pages with a colour writer, a field editor and framed boxes (KQ_...);
VGA mode 19 graphics with an off-screen buffer, clipped copies, palette
fades and bitmap fonts (Gfx...); and the emulated PC under both (Pc...),
shown in a terminal, in a window or headless for tests.

Programs find them with find_package(ComposerForm) or pkg-config.")
include(CPack)
