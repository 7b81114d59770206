# A Debian package of what `cmake --install` puts in place: `cmake --build --preset default
# --target package` writes chronak_<version>_amd64.deb into the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME chronak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Chronak <hi@chronak.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Setzt Datum und Uhrzeit von Dateien")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Chronak gibt ausgewählten Dateien, oder allen Dateien eines Verzeichnisses\nund seiner Unterverzeichnisse, einen gewählten Zeitpunkt als Erstellungs-,\nÄnderungs- und Zugriffszeit.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://chronak.example)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The libraries the programs link come from dpkg-shlibdeps; what they load or start at run
# time it cannot see: the display plugin, the German texts of the toolkit, the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, xdg-utils")
# Debian's policy for every package: the copyright file as it stands, the changelog compressed
# (for a package whose version has no Debian revision, as changelog.gz).
set(CHRONAK_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/res/debian/copyright DESTINATION ${CHRONAK_DOC_DIR})
chronak_install_compressed(${CHRONAK_DEBIAN_CHANGELOG} ${CHRONAK_DOC_DIR})
include(CPack)
