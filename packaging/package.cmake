# The Debian package quorbel_VERSION_amd64.deb, made by `cpack -G DEB` in the build folder from
# what `cmake --install` installs, under /usr. Its dependencies are those of the shared libraries
# the programs and plug-ins link (dpkg-shlibdeps), and the Qt platform plug-ins the window cannot
# open without. The description's lines stay within 80 columns.
# CPack adds an ldconfig call for the .so files under usr/lib/quorbel/, which lintian warns about;
# they are plug-ins that only the programs load, so the call is harmless.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorbel)
set(CPACK_PACKAGE_VENDOR Tamsery)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop video and audio converter")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorbel converts video and audio files into other formats. The converter\n"
    "window lists the files to convert, offers a catalogue of containers, audio\n"
    "formats and presets for players and phones, and converts every checked\n"
    "file with its progress.\n"
    "\n"
    "The package also holds quorbel-cli, a command-line converter on the same\n"
    "engine, and the WMV Parser, a Windows Media splitter plug-in that the\n"
    "window registers for the user.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tamsery <${QUORBEL_SUPPORT_MAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUORBEL_WEBSITE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# The extra codecs (the AMR-NB encoder of the 3GP formats), the browser for the help, and Qt's
# own translations (its dialogs' texts in the window's language).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libavcodec-extra, xdg-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
