# Where an installed program keeps its files under the prefix; set before the folders
# that install something of their own (the manual) are added.
include(GNUInstallDirs)

set(ZONARI_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/zonari)
# The documentation folder of an installed program (the manual lies there).
set(ZONARI_INSTALL_DOCDIR ${ZONARI_INSTALL_DATADIR}/Doc)
