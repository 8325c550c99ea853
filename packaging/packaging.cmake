# What `cmake --install` adds beside the three programs, and the Debian package that
# carries them all (`cpack -G DEB`).

# The menu entry: the viewer on the home folder.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/disktree.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# What the package may be copied under, where Debian looks for it.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A man page per program, with this version in its header, compressed as Debian wants.
find_program(DISKTREE_GZIP gzip REQUIRED)
set(man_pages)
foreach(page disktree disktree-scan afficher)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1
                   @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
        COMMAND ${DISKTREE_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/man/${page}.1
                > ${CMAKE_BINARY_DIR}/man/${page}.1.gz
        DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 VERBATIM)
    list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME disktree)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "disktree developers <disktree@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop disk-usage viewer: a treemap and a tree diagram")
set(CPACK_PACKAGE_DESCRIPTION "disktree scans one folder, weighs every file and folder in \
bytes and shows the result in one window as a treemap and a node-link tree diagram. A click \
shows the entry's name, size and path. disktree-scan prints the same weights as text.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# No Homepage field: the project has no public page to name.
# The libraries from what the programs link; what is found at run time is named here: the
# font the display program draws with, and the GL library SDL loads for the window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
include(CPack)
