# The Debian package (scripts/package): CPack's DEB generator over the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zonari)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zonari developers")
# The project has no mail domain of its own yet: whoever builds a package for others gives
# theirs (scripts/package passes $ZONARI_PACKAGE_MAINTAINER).
set(ZONARI_PACKAGE_MAINTAINER "Zonari developers <zonari@localhost>" CACHE STRING
  "Maintainer field of the Debian package: Name <address>")
set(CPACK_PACKAGE_CONTACT "${ZONARI_PACKAGE_MAINTAINER}")

# The copyright file and the changelog a Debian package carries in its documentation folder
# (the changelog compressed without a time stamp, so that builds are reproducible); the
# changelog's entry is signed by the maintainer.
set(package_doc ${CMAKE_BINARY_DIR}/package-doc)
install(FILES ${CMAKE_SOURCE_DIR}/data/package/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zonari)
configure_file(${CMAKE_SOURCE_DIR}/data/package/changelog.in ${package_doc}/changelog @ONLY)
add_custom_command(OUTPUT ${package_doc}/changelog.gz
  COMMAND gzip -9 -n -c ${package_doc}/changelog > ${package_doc}/changelog.gz
  DEPENDS ${package_doc}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(zonari_changelog ALL DEPENDS ${package_doc}/changelog.gz)
install(FILES ${package_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zonari)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Service tool for addressable security and fire alarm systems")
# The long description below the summary line; CPack indents it for the control file, so
# its lines stay within 79 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zonari finds the devices on RS-485 lines (serial ports, UDP Ethernet
converters, consoles) and behind network hubs, reads the state and measured
values of their loops, relays and readers, and shows and logs the events they
report.

The package holds the desktop program zonari, the command-line zonari-cli, the
device simulator velta-sim and the description-data tool zonari-storage.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime dependencies from the programs' shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY zonari)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
