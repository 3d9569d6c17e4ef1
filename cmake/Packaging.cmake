# Installation as a desktop program (cmake --install, make install) and the
# Debian package (make package). Included by CMakeLists.txt once the program's
# target exists.

set(ZC9_APP_ID jp.quarn.VideoZC9WOI)
set(ZC9_PACKAGE_NAME videozc9woi)
set(ZC9_PACKAGE_MAINTAINER "VideoZC9WOI maintainers <videozc9woi@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

include(GNUInstallDirs)
# The documents go under the package's name, lower case, where Debian wants them.
set(ZC9_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZC9_PACKAGE_NAME}")

# The program finds what it ships relative to its own folder, wherever the
# tree was installed or moved to; no path of the build machine goes into it.
set(ZC9_DATA_SUBDIR "${CMAKE_INSTALL_DATADIR}/VideoZC9WOI")
cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_DATADIR BASE_DIRECTORY "${CMAKE_INSTALL_FULL_BINDIR}"
           OUTPUT_VARIABLE zc9_data_from_bin)
target_compile_definitions(zc9_capture PRIVATE ZC9_DATA_FROM_BIN="${zc9_data_from_bin}/VideoZC9WOI")

# Run from the build tree, the program and the test programs find the source
# tree's samples the way a portable copy does: in Video_IniFiles beside them.
foreach(dir "${CMAKE_BINARY_DIR}" "${CMAKE_BINARY_DIR}/tests")
  file(MAKE_DIRECTORY "${dir}")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/samples/Video_IniFiles" "${dir}/Video_IniFiles" SYMBOLIC)
endforeach()

# The icon theme files come from the program's own icon.
add_executable(zc9_icon_export packaging/icon_export.cpp)
target_link_libraries(zc9_icon_export PRIVATE zc9_resources Qt6::Gui)
set(zc9_icons "${CMAKE_BINARY_DIR}/packaging/icons")
set(zc9_icon_files)
foreach(size 16 32 48 64 128 256)
  list(APPEND zc9_icon_files "${zc9_icons}/hicolor/${size}x${size}/apps/${ZC9_APP_ID}.png")
endforeach()
list(APPEND zc9_icon_files "${zc9_icons}/hicolor/scalable/apps/${ZC9_APP_ID}.svg")
add_custom_command(
  OUTPUT ${zc9_icon_files}
  # A sanitizer build must not fail on what Qt keeps until exit.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:zc9_icon_export> "${zc9_icons}/hicolor" "${ZC9_APP_ID}"
  DEPENDS zc9_icon_export
  COMMENT "Writing the icon theme files")

# The files that name the version take it from the project.
configure_file("packaging/${ZC9_APP_ID}.metainfo.xml.in" "${CMAKE_BINARY_DIR}/packaging/${ZC9_APP_ID}.metainfo.xml"
               @ONLY)
configure_file(packaging/VideoZC9WOI.1.in "${CMAKE_BINARY_DIR}/packaging/VideoZC9WOI.1" @ONLY)

# The manual page and the changelog, compressed as Debian wants them.
set(zc9_man "${CMAKE_BINARY_DIR}/packaging/VideoZC9WOI.1.gz")
add_custom_command(
  OUTPUT "${zc9_man}"
  COMMAND gzip -9nc "${CMAKE_BINARY_DIR}/packaging/VideoZC9WOI.1" > "${zc9_man}"
  DEPENDS "${CMAKE_BINARY_DIR}/packaging/VideoZC9WOI.1")
set(MAINTAINER "${ZC9_PACKAGE_MAINTAINER}")  # for the changelog
configure_file(packaging/changelog.in "${CMAKE_BINARY_DIR}/packaging/changelog" @ONLY)
set(zc9_changelog "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(
  OUTPUT "${zc9_changelog}"
  COMMAND gzip -9nc "${CMAKE_BINARY_DIR}/packaging/changelog" > "${zc9_changelog}"
  DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog")
# The licence as the copyright file of a Debian package: its text indented,
# empty lines as " .".
file(STRINGS LICENSE zc9_license_lines ENCODING UTF-8)
set(LICENSE_TEXT "")
foreach(line IN LISTS zc9_license_lines)
  if(line STREQUAL "")
    string(APPEND LICENSE_TEXT " .\n")
  else()
    string(APPEND LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" LICENSE_TEXT "${LICENSE_TEXT}")
configure_file(packaging/copyright.in "${CMAKE_BINARY_DIR}/packaging/copyright" @ONLY)
add_custom_target(zc9_packaging_files ALL DEPENDS ${zc9_icon_files} "${zc9_man}" "${zc9_changelog}")

install(TARGETS VideoZC9WOI RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY samples/Video_IniFiles DESTINATION "${ZC9_DATA_SUBDIR}")
install(DIRECTORY "${zc9_icons}/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")
install(FILES "packaging/${ZC9_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_BINARY_DIR}/packaging/${ZC9_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${zc9_man}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES README.md LICENSE "${CMAKE_BINARY_DIR}/packaging/copyright" "${zc9_changelog}"
        DESTINATION "${ZC9_DOCDIR}")
# The pictures the README shows, beside it as it names them, for the
# program's own help window (F1 where no desktop program opens the README).
file(READ README.md zc9_readme)
string(REGEX MATCHALL "!\\[[^]]*\\]\\((docs/screenshots/[A-Za-z0-9_.-]+\\.png)\\)" zc9_readme_images "${zc9_readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
foreach(image IN LISTS zc9_readme_images)
  string(REGEX REPLACE "^.*\\((docs/screenshots/[^)]+)\\)$" "\\1" image "${image}")
  install(FILES "${image}" DESTINATION "${ZC9_DOCDIR}/docs/screenshots")
endforeach()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${ZC9_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ZC9_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "capture program for the ZC9 industrial camera")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME "${ZC9_PACKAGE_NAME}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the synopsis line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VideoZC9WOI opens the ZC9 camera from a video settings file, grabs single\n"
    "images or captures continuously, changes the trigger mode and the exposure\n"
    "time, zooms the image, edits the camera's sixteen windows of interest with\n"
    "the mouse and saves the image. Its user interface is in Japanese.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
# The libraries it links are found by dpkg-shlibdeps; what it loads or reads at
# run time is named here: the Japanese dialog font, Qt's Japanese translations
# and Qt's image format plugins (TIFF).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n, qt6-image-formats-plugins")
include(CPack)
