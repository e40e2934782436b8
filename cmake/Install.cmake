# What `cmake --install` puts where (GNU layout, the program where Debian keeps
# games), the .deb made from it, and the tests of both.
#   games/tightspot                         the program (stripped in the .deb)
#   share/tightspot/                        its data, as staged (cmake/GameData.cmake)
#   share/applications, share/metainfo      the menu entry and the store listing
#   share/icons/hicolor                     the icon, SVG and PNGs (tools/icons.sh)
#   share/man/man6/tightspot.6.gz           the manual page
#   share/doc/tightspot                     copyright (machine-readable, with the
#                                           licences) and the Debian changelog
#   share/lintian/overrides/tightspot       lintian's notes the package keeps, each with its reason
set(TIGHTSPOT_ID org.tightspot.TightSpot)
# TIGHTSPOT_WEB, the game's home page, is set in CMakeLists.txt.
set(TIGHTSPOT_CONTACT "The Tight Spot developers <tightspot@example.org>")
# The Debian package's revision of the release (its version is VERSION-REVISION).
set(TIGHTSPOT_DEB_REVISION 1)
# The release date as Debian's changelog writes it (RFC 5322).
execute_process(COMMAND date -u -R -d "${TIGHTSPOT_RELEASE_DATE} 12:00" OUTPUT_VARIABLE TIGHTSPOT_RELEASE_DATE_RFC
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(packaging/${TIGHTSPOT_ID}.metainfo.xml.in ${TIGHTSPOT_ID}.metainfo.xml @ONLY)
configure_file(packaging/tightspot.6.in tightspot.6 @ONLY)
configure_file(packaging/copyright.in copyright @ONLY)
configure_file(packaging/changelog.Debian.in changelog.Debian @ONLY)
# The manual page and the changelog gzipped as Debian keeps them: at the
# highest compression, without a name or time stamp (the same bytes each build).
set(TS_GZIPPED)
foreach(doc tightspot.6 changelog.Debian)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${doc}.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/${doc} > ${CMAKE_BINARY_DIR}/${doc}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/${doc} COMMENT "Compressing ${doc}")
  list(APPEND TS_GZIPPED ${CMAKE_BINARY_DIR}/${doc}.gz)
endforeach()
add_custom_target(ts_package_docs ALL DEPENDS ${TS_GZIPPED})
# Built with the program, so that installing after `--target tightspot` has them.
add_dependencies(tightspot ts_package_docs)

install(TARGETS tightspot RUNTIME DESTINATION ${TIGHTSPOT_INSTALL_BINDIR})
# A stripped install (the .deb's) also drops the compilers' notes, as Debian's
# own packages do (lintian: binary-has-unneeded-section).
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TIGHTSPOT_INSTALL_BINDIR}/tightspot\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(DIRECTORY ${TIGHTSPOT_DATA_STAGE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tightspot)
install(FILES packaging/${TIGHTSPOT_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${TIGHTSPOT_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/tightspot.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The licences are in the copyright file (the code's in full, CC0's by
# Debian's common licence).
install(FILES ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tightspot)
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tightspot)

# ---- The .deb: `cpack -G DEB` in the build tree ------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tightspot)
set(CPACK_PACKAGE_VERSION ${TIGHTSPOT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TIGHTSPOT_DEB_REVISION})
set(CPACK_PACKAGE_VENDOR "The Tight Spot developers")
set(CPACK_PACKAGE_CONTACT "${TIGHTSPOT_CONTACT}")
# The program without its symbols (lintian: unstripped-binary-or-object).
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-down car-parking game")
set(CPACK_PACKAGE_DESCRIPTION "Drive through walled car parks seen from above, into two marked bays\nand out to the finish line; every wall you hit costs life.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${TIGHTSPOT_WEB})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# A cross build's package is for the processor it was built for.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
# The libraries by dpkg-shlibdeps; the font the game draws with by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)

if(TIGHTSPOT_TESTS)
  add_test(NAME install_runs_without_the_trees COMMAND ${CMAKE_SOURCE_DIR}/tools/install-test.sh ${CMAKE_BINARY_DIR})
  add_test(NAME desktop_entry_is_valid COMMAND desktop-file-validate ${CMAKE_SOURCE_DIR}/packaging/${TIGHTSPOT_ID}.desktop)
  add_test(NAME metainfo_is_valid COMMAND appstreamcli validate --no-net ${CMAKE_BINARY_DIR}/${TIGHTSPOT_ID}.metainfo.xml)
  add_test(NAME icons_up_to_date COMMAND ${CMAKE_SOURCE_DIR}/tools/icons.sh --check)
  add_test(NAME manual_lists_every_option COMMAND ${CMAKE_SOURCE_DIR}/tools/manual-test.sh ${TIGHTSPOT_TEST_PROGRAM}
                                                   ${CMAKE_BINARY_DIR}/tightspot.6 ${TIGHTSPOT_VERSION})
  if(NOT TIGHTSPOT_SANITIZE)
    add_test(NAME deb_package_names_its_dependencies COMMAND ${CMAKE_SOURCE_DIR}/tools/package-test.sh ${CMAKE_BINARY_DIR})
    # Skipped (status 77) where lintian is not installed.
    add_test(NAME deb_package_is_lintian_clean COMMAND ${CMAKE_SOURCE_DIR}/tools/package-test.sh --lintian ${CMAKE_BINARY_DIR})
    set_tests_properties(deb_package_is_lintian_clean PROPERTIES SKIP_RETURN_CODE 77)
    # cpack builds the tree before it packages: one at a time.
    set_tests_properties(deb_package_names_its_dependencies deb_package_is_lintian_clean PROPERTIES RESOURCE_LOCK cpack)
  endif()
  set_tests_properties(install_runs_without_the_trees PROPERTIES ENVIRONMENT "TIGHTSPOT_EMULATOR=${TIGHTSPOT_EMULATOR}")
endif()
