# The packages users install: a Debian package from the Linux build and a zip from the Windows build,
# both made by CPack (`make package`) from the install rules, both carrying the project version.
if(NOT TARGET quillbox)
    # A build without the program (fuzzers, benchmarks) has nothing to package.
    return()
endif()

set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillbox developers")
set(QUILLBOX_PACKAGE_MAINTAINER "The Quillbox developers <quillbox@example.org>"
    CACHE STRING "The maintainer named by the Debian package and its changelog")
set(CPACK_PACKAGE_CONTACT ${QUILLBOX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save every text copied to the clipboard as a new text file")
# Lines of at most 80 columns, as Debian's control files want them; an empty line starts a paragraph.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quillbox is a small resident desktop utility. It shows no window, only an icon"
    "in the notification area, and it turns every piece of text copied to the"
    "clipboard into a new .txt file, inside a directory named after today's date"
    "in ~/Documents/Quillbox when started from the menu, or under the directory it"
    "is given or started in. Files are numbered, or named by the user for each"
    "clip; copies that password managers mark as not to be recorded are not saved."
    ""
    "Its user interface is Japanese. It watches the clipboard through X11, and in"
    "Wayland sessions through the data-control protocols where the compositor"
    "offers them (Plasma, Sway, Hyprland, niri, COSMIC).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The Windows program is stripped as it is linked (platform/win32/CMakeLists.txt), so that each package holds
# the built file itself.
if(NOT WIN32)
    set(CPACK_STRIP_FILES ON)
endif()
# Packages are dated SOURCE_DATE_EPOCH (cmake/Reproducible.cmake), inside and out: cpack run by hand gets the
# configured date too, and the staged files are dated by it before they are packed.
set(CPACK_QUILLBOX_SOURCE_DATE_EPOCH ${QUILLBOX_SOURCE_DATE_EPOCH})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageStaging.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${QUILLBOX_PACKAGE_DIR}/PackageConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} [=[
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_QUILLBOX_SOURCE_DATE_EPOCH})
endif()
# Each Windows generator names its own file: the setup program is not "-win64" (it says so itself).
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-setup")
endif()
]=])
# Directories the install creates on its own get the usual modes whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(QUILLBOX_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
    # quillbox-<version>-win64.zip: the program and its two texts side by side, no folder around them; and
    # quillbox-<version>-setup.exe, which installs the same three files for the current user.
    set(CPACK_GENERATOR ZIP NSIS)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    # The setup program is resources/win32/installer.nsi. CPack configures a template named
    # NSIS.template.in from CPACK_MODULE_PATH; this one only hands the script what CPack staged and where
    # the result goes (OutFile must be CPACK_OUTPUT_FILE_NAME in CPACK_TOPLEVEL_DIRECTORY).
    set(CPACK_MODULE_PATH ${QUILLBOX_PACKAGE_DIR}/nsis)
    set(CPACK_QUILLBOX_NSIS_SCRIPT ${PROJECT_SOURCE_DIR}/resources/win32/installer.nsi)
    set(CPACK_QUILLBOX_ICON ${PROJECT_SOURCE_DIR}/resources/quillbox.ico)
    file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE CPACK_QUILLBOX_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
    set(CPACK_QUILLBOX_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
    if(NOT PROJECT_VERSION_PATCH STREQUAL "")
        set(CPACK_QUILLBOX_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
    endif()
    file(WRITE ${CPACK_MODULE_PATH}/NSIS.template.in [=[
!define QUILLBOX_FILES "@CPACK_TEMPORARY_DIRECTORY@"
!define QUILLBOX_OUTFILE "@CPACK_TOPLEVEL_DIRECTORY@/@CPACK_OUTPUT_FILE_NAME@"
!define QUILLBOX_VERSION "@CPACK_PACKAGE_VERSION@"
!define QUILLBOX_VERSION_QUAD "@CPACK_QUILLBOX_VERSION_QUAD@"
!define QUILLBOX_PUBLISHER "@CPACK_PACKAGE_VENDOR@"
!define QUILLBOX_ICON "@CPACK_QUILLBOX_ICON@"
!define QUILLBOX_COPYRIGHT "@CPACK_QUILLBOX_COPYRIGHT@"
!include "@CPACK_QUILLBOX_NSIS_SCRIPT@"
]=])
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CPACK_QUILLBOX_NSIS_SCRIPT})
    # Windows line ends, which Notepad before Windows 10 1809 needs.
    configure_file(${PROJECT_SOURCE_DIR}/resources/win32/README.txt ${QUILLBOX_PACKAGE_DIR}/README.txt
                   @ONLY NEWLINE_STYLE CRLF)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${QUILLBOX_PACKAGE_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${QUILLBOX_PACKAGE_DIR}/README.txt ${QUILLBOX_PACKAGE_DIR}/LICENSE.txt DESTINATION .)
else()
    # quillbox_<version>_<arch>.deb, installing under /usr whatever CMAKE_INSTALL_PREFIX says.
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # Depends comes from the libraries the binary links, through dpkg-shlibdeps.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # Qt's Wayland platform is a plugin, not a linked library: in a Wayland session without XWayland the
    # dialogs and the icon need it.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)

    # Debian wants the licence in its machine-readable copyright format (MIT is "Expat" there) and,
    # since the version has no Debian revision, a changelog.gz, both in /usr/share/doc/quillbox.
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
    string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" holders "${licence}")
    set(holders ${CMAKE_MATCH_1})
    string(FIND "${licence}" "Permission is hereby granted" termsStart)
    string(SUBSTRING "${licence}" ${termsStart} -1 terms)
    string(STRIP "${terms}" terms)
    string(REPLACE "\n\n" "\n.\n" terms "${terms}")
    string(REPLACE "\n" "\n " terms "${terms}")
    set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quillbox

Files: *
Copyright: ${holders}
License: Expat
 ${terms}
")
    file(CONFIGURE OUTPUT ${QUILLBOX_PACKAGE_DIR}/copyright CONTENT "@copyright@" @ONLY)

    # Dated SOURCE_DATE_EPOCH (cmake/Reproducible.cmake).
    string(TIMESTAMP changelogDate "%a, %d %b %Y %H:%M:%S +0000" UTC)
    set(changelog "quillbox (${PROJECT_VERSION}) unstable; urgency=medium

  * Quillbox ${PROJECT_VERSION}.

 -- ${QUILLBOX_PACKAGE_MAINTAINER}  ${changelogDate}
")
    file(CONFIGURE OUTPUT ${QUILLBOX_PACKAGE_DIR}/changelog CONTENT "@changelog@" @ONLY)
    add_custom_command(
        OUTPUT ${QUILLBOX_PACKAGE_DIR}/changelog.gz
        COMMAND gzip -9nkf ${QUILLBOX_PACKAGE_DIR}/changelog
        DEPENDS ${QUILLBOX_PACKAGE_DIR}/changelog
        COMMENT "Compressing the Debian changelog")
    add_custom_target(quillbox_package_docs ALL DEPENDS ${QUILLBOX_PACKAGE_DIR}/changelog.gz)

    include(GNUInstallDirs)
    # Not CMAKE_INSTALL_DOCDIR, which is named after the project (Quillbox), not the package.
    install(FILES ${QUILLBOX_PACKAGE_DIR}/copyright ${QUILLBOX_PACKAGE_DIR}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillbox)
endif()

include(CPack)
