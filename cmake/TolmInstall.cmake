# Install rules, the menu entry, icons and AppStream data, the Debian package and uninstall.
include(GNUInstallDirs)

set(TOLM_APP_ID org.tolm.Tolm)
set(TOLM_HOMEPAGE "https://tolm.example.org" CACHE STRING "Project home page, also the base of the screenshot URLs")
set(TOLM_MAINTAINER_EMAIL "developers@tolm.example.org" CACHE STRING "Package maintainer's address")
set(TOLM_RELEASE_DATE "2026-12-25" CACHE STRING "Date of this release, YYYY-MM-DD")
set(TOLM_ICON_SIZES 16 24 32 48 64 128 256 512)

# The installed binary finds the assets relative to itself, so a moved prefix still works.
file(RELATIVE_PATH TOLM_INSTALLED_ASSETS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/tolm)
target_compile_definitions(tolm_app PUBLIC TOLM_INSTALLED_ASSETS="${TOLM_INSTALLED_ASSETS}")

add_subdirectory(tools)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)
configure_file(${packaging}/tolm.desktop.in ${generated}/${TOLM_APP_ID}.desktop @ONLY)
configure_file(${packaging}/tolm.metainfo.xml.in ${generated}/${TOLM_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging}/changelog ${generated}/changelog @ONLY)
# Debian wants the changelog compressed reproducibly: no name or time stamp in the gzip header.
add_custom_command(OUTPUT ${generated}/changelog.gz
                   COMMAND gzip -9nc ${generated}/changelog > ${generated}/changelog.gz
                   DEPENDS ${generated}/changelog)
add_custom_target(tolm_changelog ALL DEPENDS ${generated}/changelog.gz)

# The manual page is the program's own --help, so it cannot drift from the options.
find_program(TOLM_HELP2MAN help2man)
if(TOLM_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
    add_custom_command(OUTPUT ${generated}/tolm.6.gz
                       COMMAND ${TOLM_HELP2MAN} --no-info --section=6 --name "portrait block puzzle"
                               --include ${packaging}/tolm.h2m --output ${generated}/tolm.6 $<TARGET_FILE:tolm>
                       COMMAND gzip -9nf ${generated}/tolm.6
                       DEPENDS tolm ${packaging}/tolm.h2m)
    add_custom_target(tolm_manual ALL DEPENDS ${generated}/tolm.6.gz)
    install(FILES ${generated}/tolm.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
    message(STATUS "help2man not found: no manual page")
endif()

install(TARGETS tolm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tolm)
install(FILES ${generated}/${TOLM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated}/${TOLM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS TOLM_ICON_SIZES)
    install(FILES ${PROJECT_BINARY_DIR}/icons/${size}/${TOLM_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${packaging}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Removes what the last install wrote, as listed in install_manifest.txt.
add_custom_target(uninstall
                  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
                          -P ${PROJECT_SOURCE_DIR}/cmake/TolmUninstall.cmake
                  COMMENT "Removing the installed files")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolm)
set(CPACK_PACKAGE_VENDOR "The Tolm developers")
set(CPACK_PACKAGE_CONTACT "The Tolm developers <${TOLM_MAINTAINER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait block puzzle")
set(CPACK_PACKAGE_DESCRIPTION
    "Drag pieces from a tray of three onto a 10 x 10 board; every full row and\n\
column clears. The game ends when none of the tray's pieces fits anywhere.\n\
Three tile styles, beginner and master boards, and the game in progress\n\
comes back at the next start.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TOLM_HOMEPAGE})
# The library packages come from the binary's own links; the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
include(CPack)
