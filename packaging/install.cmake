# install.cmake: `cmake --install build --prefix DIR` lays out the game folder
# under DIR/share/creepstead (the executables beside sounds/, extras/ and the
# texts, as in the build folder), the launcher on DIR/bin, and a desktop entry
# and icon under DIR/share. The game only reads its folder, so the install may
# be read-only: the engine writes errors.log to the user's data folder then.
set(KIV_GAME_DIR share/creepstead)

install(TARGETS game kiv-run RUNTIME DESTINATION ${KIV_GAME_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/sounds ${CMAKE_SOURCE_DIR}/resources/extras
  DESTINATION ${KIV_GAME_DIR} PATTERN ".keep" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/resources/README ${CMAKE_SOURCE_DIR}/resources/credits.txt
  ${CMAKE_SOURCE_DIR}/resources/manual.txt DESTINATION ${KIV_GAME_DIR})
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/creepstead.sh DESTINATION ${KIV_GAME_DIR}
  RENAME creepstead)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/creepstead.svg
  DESTINATION share/icons/hicolor/scalable/apps)

# The launcher on PATH is a relative link into the game folder, so the whole
# prefix can move; the desktop entry names it by its installed path, since DIR
# need not be on the desktop's PATH.
install(CODE [[
  set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${prefix}/bin" "${prefix}/share/applications")
  file(REMOVE "${prefix}/bin/creepstead")
  file(CREATE_LINK ../share/creepstead/creepstead "${prefix}/bin/creepstead" SYMBOLIC)
  message(STATUS "Installing: ${prefix}/bin/creepstead")
  # The Exec line as the desktop entry rules read it: inside the quotes \ " `
  # and $ take a backslash, % is doubled, and then the value's own escapes
  # double every backslash again.
  set(exec "${CMAKE_INSTALL_PREFIX}/bin/creepstead")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  file(WRITE "${prefix}/share/applications/creepstead.desktop"
"[Desktop Entry]
Type=Application
Name=Creepstead
GenericName=Audio game
Comment=An audio game for blind and visually impaired players
Exec=\"${exec}\"
Icon=creepstead
Terminal=false
Categories=Game;ActionGame;
Keywords=audio;blind;accessibility;
")
  message(STATUS "Installing: ${prefix}/share/applications/creepstead.desktop")
]])
