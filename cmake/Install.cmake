# What `cmake --install` puts into a prefix: the programs in bin/, their data files in
# share/zonari/ (where an installed program looks for them), the desktop entry, icons,
# AppStream metadata and the manual pages in the standard share/ folders.
# The folders under the prefix are set in InstallDirs.cmake.

install(TARGETS velta-sim zonari-storage RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ZONARI_BUILD_APPS)
  install(TARGETS zonari zonari-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${ZONARI_BIN_DIR}/zonari.bin ${ZONARI_BIN_DIR}/CrParam.xml
  DESTINATION ${ZONARI_INSTALL_DATADIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/lang/ DESTINATION ${ZONARI_INSTALL_DATADIR}/Lang
  FILES_MATCHING PATTERN "*.sib")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/sim/ DESTINATION ${ZONARI_INSTALL_DATADIR}/sim
  FILES_MATCHING PATTERN "*.json")

install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zonari.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/data/desktop/zonari.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/desktop/zonari.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/zonari.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
if(BUILD_TESTING)
  add_test(NAME Docs.DesktopEntryAndMetainfoValidate
    COMMAND ${CMAKE_SOURCE_DIR}/tests/docs/check-desktop-files.sh
            ${CMAKE_SOURCE_DIR}/data/desktop/zonari.desktop ${CMAKE_BINARY_DIR}/desktop/zonari.metainfo.xml)
  set_tests_properties(Docs.DesktopEntryAndMetainfoValidate PROPERTIES SKIP_RETURN_CODE 77)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/zonari.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${ZONARI_ICON_SIZES})
  install(FILES ${ZONARI_ICON_DIR}/${size}x${size}/zonari.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages: every data/man/*.1 compressed at build time; none there, none installed.
file(GLOB man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/man/*.1)
set(man_gz)
foreach(page ${man_pages})
  get_filename_component(name ${page} NAME)
  set(gz ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${page} > ${gz}
    DEPENDS ${page}
    COMMENT "Compressing ${name}")
  list(APPEND man_gz ${gz})
endforeach()
if(man_gz)
  add_custom_target(zonari_man_pages ALL DEPENDS ${man_gz})
  install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
