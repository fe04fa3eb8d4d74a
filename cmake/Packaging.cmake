# The Debian package (scripts/package): CPack's DEB generator over the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zonari)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zonari developers")
set(CPACK_PACKAGE_CONTACT "Zonari developers <zonari@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Service tool for addressable security and fire alarm systems")
# The long description below the summary line; CPack indents it for the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zonari finds the devices on RS-485 lines (serial ports, UDP Ethernet converters,
consoles) and behind network hubs, reads the state and measured values of their
loops, relays and readers, and shows and logs the events they report.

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
