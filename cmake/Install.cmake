# What `cmake --install` puts where (GNU layout), the .deb made from it, and the
# tests of both.
#   bin/tightspot                           the program
#   share/tightspot/                        its data, as staged (cmake/GameData.cmake)
#   share/applications, share/metainfo      the menu entry and the store listing
#   share/icons/hicolor                     the icon, SVG and PNGs (tools/icons.sh)
#   share/man/man6/tightspot.6              the manual page
#   share/doc/tightspot                     the licences
set(TIGHTSPOT_ID org.tightspot.TightSpot)
# Where the game's web pages and the listing's screenshots (packaging/screenshots,
# tools/screenshots.sh) are published.
set(TIGHTSPOT_WEB "https://example.org/tightspot" CACHE STRING "The game's home page; the listing's screenshots lie below it")
configure_file(packaging/${TIGHTSPOT_ID}.metainfo.xml.in ${TIGHTSPOT_ID}.metainfo.xml @ONLY)
configure_file(packaging/tightspot.6.in tightspot.6 @ONLY)

install(TARGETS tightspot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${TIGHTSPOT_DATA_STAGE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tightspot)
install(FILES packaging/${TIGHTSPOT_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${TIGHTSPOT_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/tightspot.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES LICENSE LICENSE-ASSETS DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tightspot)

# ---- The .deb: `cpack -G DEB` in the build tree ------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tightspot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tight Spot developers")
set(CPACK_PACKAGE_CONTACT "The Tight Spot developers <tightspot@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-down car-parking game")
set(CPACK_PACKAGE_DESCRIPTION "Drive through walled car parks seen from above, into two marked bays\nand out to the finish line; every wall you hit costs life.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${TIGHTSPOT_WEB})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries by dpkg-shlibdeps; the font the game draws with by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)

if(TIGHTSPOT_TESTS)
  add_test(NAME install_runs_without_the_trees COMMAND ${CMAKE_SOURCE_DIR}/tools/install-test.sh ${CMAKE_BINARY_DIR})
  add_test(NAME desktop_entry_is_valid COMMAND desktop-file-validate ${CMAKE_SOURCE_DIR}/packaging/${TIGHTSPOT_ID}.desktop)
  add_test(NAME metainfo_is_valid COMMAND appstreamcli validate --no-net ${CMAKE_BINARY_DIR}/${TIGHTSPOT_ID}.metainfo.xml)
  add_test(NAME icons_up_to_date COMMAND ${CMAKE_SOURCE_DIR}/tools/icons.sh --check)
  if(NOT TIGHTSPOT_SANITIZE)
    add_test(NAME deb_package_names_its_dependencies COMMAND ${CMAKE_SOURCE_DIR}/tools/package-test.sh ${CMAKE_BINARY_DIR})
  endif()
endif()
