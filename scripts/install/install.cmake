# What `cmake --install` puts under the prefix, and the Debian package `cpack -G DEB` makes of
# it: the desktop program, its Data/, the launcher that runs it from the player's own directory,
# the menu entry with its icons, what software centres show of it (AppStream), and the manual page.
include(GNUInstallDirs)

set(CORVANTH_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/corvanth)
set(CORVANTH_DATA_DIR ${CMAKE_INSTALL_DATADIR}/corvanth/Data)

# The launcher finds the program and Data/ from where it lies, so that the tree works under any
# prefix and wherever a package is unpacked.
file(RELATIVE_PATH PROGRAM_FROM_LAUNCHER /root/${CMAKE_INSTALL_BINDIR}
     /root/${CORVANTH_PROGRAM_DIR}/corvanth)
file(RELATIVE_PATH DATA_FROM_LAUNCHER /root/${CMAKE_INSTALL_BINDIR} /root/${CORVANTH_DATA_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/corvanth.in ${CMAKE_BINARY_DIR}/launcher/corvanth @ONLY)

install(TARGETS corvanth RUNTIME DESTINATION ${CORVANTH_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Data/ DESTINATION ${CORVANTH_DATA_DIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/corvanth DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/corvanth.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# What software centres show beside the menu entry. Its screenshots are the README's pictures
# under the project's web address, which whoever publishes the game sets; .invalid is a name that
# never resolves, so that an unpublished build points nowhere rather than somewhere wrong.
set(CORVANTH_HOMEPAGE "https://corvanth.invalid" CACHE STRING
    "The project's web address, for the AppStream metainfo (its screenshots lie under docs/)")
configure_file(${CMAKE_CURRENT_LIST_DIR}/corvanth.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/launcher/corvanth.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/launcher/corvanth.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The type of a recorded game, which the menu entry opens (%f).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/corvanth-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME corvanth.xml)
foreach(size 16 32 48 64 128 256)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/corvanth-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME corvanth.png)
endforeach()
# Manual pages are installed compressed, as man and Debian expect; -n keeps the bytes the same on
# every build.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/launcher/corvanth.6.gz
                   COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/corvanth.6 >
                           ${CMAKE_BINARY_DIR}/launcher/corvanth.6.gz
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/corvanth.6 VERBATIM)
add_custom_target(corvanth-manual ALL DEPENDS ${CMAKE_BINARY_DIR}/launcher/corvanth.6.gz)
install(FILES ${CMAKE_BINARY_DIR}/launcher/corvanth.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# `cpack` packages what was built and builds nothing itself: the tests package their own build
# while other tests run from it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvanth)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Corvanth developers <corvanth@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-sided turn-based strategy game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The Dark against the Light on a random battlefield, for one or two players;\n\
either side, or both, can be played by the computer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian's names for the libraries the program links; libsdl1.2debian is provided by sdl12-compat
# on the systems where that is the SDL 1.2.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libsdl1.2debian (>= 1.2.15), \
libsdl-image1.2 (>= 1.2.12), libsdl-mixer1.2 (>= 1.2.12), libsdl-ttf2.0-0 (>= 2.0.11)")
include(CPack)
