# The Debian package, build/qor_<version>-<revision>_amd64.deb from
# `cmake --build build --target package`, and what Debian asks of it besides the
# programs: the copyright file, the changelog, the software centres' metadata.

# debian/changelog's newest entry is the package's version: its upstream part must be
# the project's, so a new version without its entry stops here, not in the archive.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS debian/changelog)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog QOR_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QOR_CHANGELOG_TOP MATCHES "^qor \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog: the first line must read \"qor (VERSION-REVISION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/debian/changelog names version ${CMAKE_MATCH_1}, the project is "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at its top")
endif()
set(QOR_DEBIAN_REVISION ${CMAKE_MATCH_2})
# The entry's date (" -- NAME <MAIL>  Mon, 14 Dec 2026 06:00:00 +0000") dates the release
# in the metadata.
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog QOR_CHANGELOG_SIGNATURES REGEX "^ -- ")
list(GET QOR_CHANGELOG_SIGNATURES 0 QOR_CHANGELOG_SIGNATURE)
if(NOT QOR_CHANGELOG_SIGNATURE MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/debian/changelog: no date in \"${QOR_CHANGELOG_SIGNATURE}\"")
endif()
math(EXPR QOR_DAY "${CMAKE_MATCH_1}")
set(QOR_YEAR ${CMAKE_MATCH_3})
set(QOR_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND QOR_MONTHS ${CMAKE_MATCH_2} QOR_MONTH)
math(EXPR QOR_MONTH "${QOR_MONTH} + 1")
foreach(part QOR_MONTH QOR_DAY)
  if(${part} LESS 10)
    set(${part} 0${${part}})
  endif()
endforeach()
set(QOR_RELEASE_DATE "${QOR_YEAR}-${QOR_MONTH}-${QOR_DAY}")
set(QOR_RELEASE_VERSION ${PROJECT_VERSION})

# Where the software centres' screenshots are published: the pictures of docs/.
set(QOR_HOMEPAGE "https://qor.example.org/" CACHE STRING
    "The project's web site; the software centres' screenshots are its docs/*.png")

set(QOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/qor)
# Compressed as Debian wants it: best compression, no name or time stamp inside.
set(QOR_CHANGELOG_GZ ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${QOR_CHANGELOG_GZ}
  COMMAND gzip -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog > ${QOR_CHANGELOG_GZ}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(package_changelog ALL DEPENDS ${QOR_CHANGELOG_GZ})
install(FILES debian/copyright ${QOR_CHANGELOG_GZ} DESTINATION ${QOR_DOC_DIR})
install(FILES debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME qor)

# AppStream: one component a windowed program, named by its id.
foreach(app qorremote tlq)
  set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/org.example.qor.${app}.metainfo.xml)
  configure_file(${app}.metainfo.xml.in ${metainfo} @ONLY)
  install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qor)
# All four parts, as the About windows show them.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QOR_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "QOR project")
set(CPACK_PACKAGE_CONTACT "QOR project <qor@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The synopsis does not begin with the package's name (lintian: it reads as a repeat).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote panel and configuration program for the QOR digital")
set(CPACK_PACKAGE_DESCRIPTION
  "Desktop software for the QOR digital broadcast microphone processor on a
serial line: Qorremote (skinned remote panel), Tlq (configuration program),
qorctl (command-line backup, restore, configuration, firmware update and an
automation service) and qorsim (a unit simulator on a pseudo-terminal).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt platform plugins come with libqt6gui6, which the programs link. Not linked
# but used: xdg-open for the manuals, the MIME database that knows "*.zed", and nc
# for the automation examples of the guides.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, shared-mime-info, netcat-openbsd")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
