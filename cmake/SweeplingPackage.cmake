# What `make install` and the Debian package hold: the three programs (see
# src/CMakeLists.txt), their manual pages, the desktop entry, icon and
# AppStream metadata, and the notices of the data the program ships.
# Developer tools (the screenshot tool, test and benchmark programs) have no
# install rule and so are never installed or packaged.
include(GNUInstallDirs)

if(SWEEPLING_BUILD_GUI)
    install(FILES dist/man/sweepling.1 dist/man/sweepling-cli.1 dist/man/sweepling-helper.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES dist/appstream/com.brindlecast.Sweepling.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
    install(FILES LICENSES/osquery-NOTICE.md LICENSES/Apache-2.0.txt src/scan/catalogue/unwanted-extensions.NOTICE
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sweepling)
set(CPACK_PACKAGE_VENDOR Brindlecast)
set(CPACK_PACKAGE_CONTACT "Sweepling developers <sweepling@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and remove adware from a Mac volume")
set(CPACK_PACKAGE_DESCRIPTION
    "Sweepling finds and removes adware, unwanted browser extensions and potentially unwanted programs from one user's Mac volume (a mounted disk, a backup or a folder laid out like one), keeps a report of every scan, cleans browser and system privacy data, and schedules scans. sweepling-cli drives the same engine without a window.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY sweepling)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt SQL driver is a plugin, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_STRIP_FILES ON)
include(CPack)
