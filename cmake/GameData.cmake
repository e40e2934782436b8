# What the game reads, staged in the build tree (build/data) as it is installed:
# the whole assets folder (art, sounds, ...), the levels' wall lists and par times, and the
# manifest the game reads them by (platform/DataFiles.h). A build run in place
# finds it beside the program. A new folder of data outside assets/ gets its
# glob here.
file(GLOB_RECURSE TS_DATA_NAMES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/assets/*)
# The sources that generated assets are made from (src/ folders) and their
# checksums stay behind.
list(FILTER TS_DATA_NAMES EXCLUDE REGEX "(^|/)src/|\\.sha256$")
file(GLOB TS_DATA_LEVELS CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/levels/level*.json
     ${CMAKE_SOURCE_DIR}/levels/par.json)
set(TS_DATA_ENTRIES)
set(TS_DATA_SOURCES)
foreach(name IN LISTS TS_DATA_NAMES TS_DATA_LEVELS)
  list(APPEND TS_DATA_ENTRIES "${CMAKE_SOURCE_DIR}/${name}=${name}")
  list(APPEND TS_DATA_SOURCES "${CMAKE_SOURCE_DIR}/${name}")
endforeach()
# The window's icon.
set(TS_WINDOW_ICON ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor/128x128/apps/org.tightspot.TightSpot.png)
list(APPEND TS_DATA_ENTRIES "${TS_WINDOW_ICON}=icon.png")
list(APPEND TS_DATA_SOURCES ${TS_WINDOW_ICON})
option(TIGHTSPOT_BUNDLE_FONT "Carry the font and its licence in the game's data (phone packages)" OFF)
if(TIGHTSPOT_BUNDLE_FONT)
  set(TS_FONT_LICENCE /usr/share/doc/fonts-dejavu-core/copyright)
  list(APPEND TS_DATA_ENTRIES "${TIGHTSPOT_FONT}=fonts/DejaVuSans.ttf" "${TIGHTSPOT_FONT_BOLD}=fonts/DejaVuSans-Bold.ttf"
       "${TS_FONT_LICENCE}=fonts/LICENSE")
  list(APPEND TS_DATA_SOURCES ${TIGHTSPOT_FONT} ${TIGHTSPOT_FONT_BOLD} ${TS_FONT_LICENCE})
endif()
set(TIGHTSPOT_DATA_STAGE ${CMAKE_BINARY_DIR}/data)
list(JOIN TS_DATA_ENTRIES "\n" TS_DATA_LIST)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/data-files.txt CONTENT "${TS_DATA_LIST}\n")
add_custom_command(OUTPUT ${TIGHTSPOT_DATA_STAGE}/manifest.txt
  COMMAND ${CMAKE_COMMAND} -DLIST=${CMAKE_BINARY_DIR}/data-files.txt -DOUT=${TIGHTSPOT_DATA_STAGE}
          -P ${CMAKE_SOURCE_DIR}/cmake/StageData.cmake
  DEPENDS ${CMAKE_BINARY_DIR}/data-files.txt ${TS_DATA_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/StageData.cmake
  COMMENT "Staging the game's data in ${TIGHTSPOT_DATA_STAGE}")
add_custom_target(ts_data ALL DEPENDS ${TIGHTSPOT_DATA_STAGE}/manifest.txt)

include(GNUInstallDirs)
# The program goes where Debian keeps games' programs: games/ under the prefix
# (/usr/games), which Debian's default PATH holds.
set(TIGHTSPOT_INSTALL_BINDIR games CACHE STRING "Where the program is installed, relative to the prefix")
# Where the installed program finds its data, relative to its own folder.
file(RELATIVE_PATH TIGHTSPOT_DATA_FROM_PROGRAM ${CMAKE_INSTALL_PREFIX}/${TIGHTSPOT_INSTALL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/tightspot)
