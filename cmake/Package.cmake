# The Debian package: cpack -G DEB in the build folder (or scripts/make-deb.sh)
# makes build/mendarix_<version>_<arch>.deb of what cmake --install puts under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mendarix)
set(CPACK_PACKAGE_VENDOR "The Mendarix developers")
set(CPACK_PACKAGE_CONTACT "The Mendarix developers <support@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repair damaged PDF files in batches")
set(CPACK_PACKAGE_DESCRIPTION "For every damaged PDF file, Mendarix writes a folder of candidate
repairs, led by a structural rebuild that keeps every object that survived,
with a salvage, rewrites by a tolerant PDF library and image-only PDFs; two
renderers judge them and one is recommended. A window (Mendarix) and a
command line (mendarix-cli).")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.example.com/mendarix")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries' packages, read off the programs by dpkg-shlibdeps; and what
# the programs start or load by name: the window's platform plugin, xdg-open
# for links and folders, Qt's own texts in French and German.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")
# CPack counts a link's target once per link in Installed-Size (the links of
# the one MuPDF program made it four times too large): told again from the
# package's own files.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebInstalledSize.cmake)
include(CPack)
