# What `cmake --install` puts where (GNU layout): the program, and its data
# as staged in the build tree (cmake/GameData.cmake).
install(TARGETS tightspot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${TIGHTSPOT_DATA_STAGE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tightspot)
