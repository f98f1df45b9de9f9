# SPDX-License-Identifier: GPL-3.0-or-later
# What an installed Kestro is beside its program: the menu entry, the icons, the
# software-centre metadata, the man page, the licence and the change log; and the
# Debian package made of it.
set(desktopData ${PROJECT_SOURCE_DIR}/resources/desktop)
set(packageData ${PROJECT_SOURCE_DIR}/resources/package)
configure_file(${desktopData}/kestro.1.in ${PROJECT_BINARY_DIR}/kestro.1 @ONLY)

# Manual pages and change logs are installed compressed, without a time stamp, so the
# same sources give the same files.
function(kestro_gzip source compressed)
    add_custom_command(OUTPUT ${compressed}
        COMMAND gzip -9nc ${source} > ${compressed}
        DEPENDS ${source}
        VERBATIM)
endfunction()
kestro_gzip(${PROJECT_BINARY_DIR}/kestro.1 ${PROJECT_BINARY_DIR}/kestro.1.gz)
kestro_gzip(${packageData}/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(kestro_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/kestro.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)

install(FILES ${desktopData}/${KESTRO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktopData}/${KESTRO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_BINARY_DIR}/kestro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packageData}/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestro)
set(CPACK_PACKAGE_VENDOR "Kestro")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "TV episode schedule in the system tray")
# CPack puts the summary line above this text itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestro keeps a personal schedule of TV episodes. It reads each subscribed
show's guide, converts every air time from the network's time zone to the
local one and lists the episodes by day, week, month, season or all at once.
It lives in the system tray and announces episodes as they start and end.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kestro developers <developers@kestro.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# The libraries the program links come from dpkg-shlibdeps; the plugins Qt loads at
# run time do not show up there: without the SQLite driver the store cannot open,
# without the platform plugins no window can. qt6-wayland is the Wayland one: GNOME
# and Plasma start Wayland sessions, where Kestro then runs natively rather than
# through XWayland, which a session need not offer at all. Qt's own translations
# (qt6-translations-l10n) give its standard buttons and dialogs the language of
# Kestro's, which are built into the program.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, qt6-wayland, qt6-translations-l10n")
include(CPack)
