# `cmake --install` lays the game out as a Linux package does: the program and
# the media it reads from its own folder under <prefix>/lib/glintmoor, a
# `glintmoor` command in <prefix>/bin linking to it (the program finds its
# folder through /proc/self/exe, which names the link's target), and the
# desktop entry and icons under <prefix>/share. DESTDIR stages all of it.
include(GNUInstallDirs)
set(GLINTMOOR_INSTALL_PROGRAM_DIR lib/glintmoor)

install(TARGETS glintmoor RUNTIME DESTINATION ${GLINTMOOR_INSTALL_PROGRAM_DIR})

# The media and icons come from scripts/make-content.sh, not from the build.
install(CODE "
  foreach(made media icons)
    if(NOT IS_DIRECTORY \"${CMAKE_BINARY_DIR}/\${made}\")
      message(FATAL_ERROR \"${CMAKE_BINARY_DIR}/\${made} is missing: run `make content` before installing\")
    endif()
  endforeach()")
install(DIRECTORY ${CMAKE_BINARY_DIR}/media DESTINATION ${GLINTMOOR_INSTALL_PROGRAM_DIR}
        PATTERN "*.tmp" EXCLUDE)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES content/desktop/glintmoor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# A relative link, so the staged tree works wherever it is unpacked.
file(RELATIVE_PATH GLINTMOOR_LINK_TARGET /root/${CMAKE_INSTALL_BINDIR}
     /root/${GLINTMOOR_INSTALL_PROGRAM_DIR}/glintmoor)
install(CODE "
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/glintmoor\")
  message(STATUS \"Installing: \${link} -> ${GLINTMOOR_LINK_TARGET}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(CREATE_LINK \"${GLINTMOOR_LINK_TARGET}\" \"\${link}\" SYMBOLIC)")

# Installs into a staging folder and starts the installed game from elsewhere,
# on a display of its own as a player's desktop is: the window manager gives
# the new window focus, and an inactive game draws nothing (on the shared
# display another test's window could take the focus as the game starts).
add_test(NAME Install.TheInstalledGameStartsFromAnotherFolderAndWritesNothingBesideItself
         COMMAND ${GLINTMOOR_TEST_DISPLAY} ${CMAKE_SOURCE_DIR}/scripts/test-install.sh ${CMAKE_BINARY_DIR})
set_tests_properties(Install.TheInstalledGameStartsFromAnotherFolderAndWritesNothingBesideItself
                     PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 COST 1000 LABELS own_display)
