# Installing and packaging. Linux: the program, its manual page, the README, the changelog and
# the licence in the usual places, and a .deb whose dependencies dpkg-shlibdeps reads off the
# program. Windows: a zip holding reelwright.exe beside the README, the changelog and the licence
# as text files with Windows line ends, for people who download one file and unpack it.
include(GNUInstallDirs)
set(CPACK_PACKAGE_VENDOR "the Reelwright developers")
set(CPACK_PACKAGE_CONTACT "the Reelwright developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert BizHawk NES movies (.bk2, .bkm) into FCEUX movies (.fm2)")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Reelwright converts a tool-assisted movie recorded with the BizHawk emulator"
  "for the Nintendo Entertainment System (a .bk2, .tasproj or .bkm file) into a movie for the FCEUX"
  "emulator (an .fm2 file), so that a run made in BizHawk plays back in FCEUX."
  "It writes the FM2 file byte for byte as FCEUX reads it, never replaces a file"
  "that is not an FM2 movie, reports every failure in its exit status, and"
  "converts a movie of millions of frames about as fast as the file is copied.")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
if(WIN32)
  foreach(text README.md CHANGELOG.md LICENSE THIRD-PARTY-NOTICES.md)
    get_filename_component(name "${text}" NAME_WE)
    configure_file("${text}" "${name}.txt" @ONLY NEWLINE_STYLE CRLF)
    install(FILES "${PROJECT_BINARY_DIR}/${name}.txt" DESTINATION .)
  endforeach()
  install(TARGETS reelwright RUNTIME DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  configure_file(doc/reelwright.1.in reelwright.1 @ONLY)
  install(TARGETS reelwright RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES README.md CHANGELOG.md LICENSE THIRD-PARTY-NOTICES.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")
  install(FILES "${PROJECT_BINARY_DIR}/reelwright.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # ISA-L is loaded when present, for a faster inflate of large BK2 movies.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libisal2)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
endif()
# The packages hold the converter alone: reelwright-sync, GPL-2.0-or-later, is installed apart.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
