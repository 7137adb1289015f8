# The Debian package of both programs (make dist builds it with cpack -G DEB):
# kavinta23 and kavinta20a in /usr/bin, their manual pages in
# /usr/share/man/man1, as the install rules put them.
set(CPACK_PACKAGE_NAME kavinta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kavinta projesi")
set(CPACK_PACKAGE_CONTACT "Kavinta projesi")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "word index and word-frequency list of Turkish texts and transcriptions")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Two full-screen terminal programs for editors of Turkish texts:
 kavinta23 turns a transcription whose lines start with a location into a
 word index with a sub-entry per suffix, a problem file and head counts;
 kavinta20a turns any text into a word-frequency list. Both sort in the
 extended Turkish alphabet and read and write Windows-1254 or UTF-8 texts.
 Both also run without a screen from the command line.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kavinta_VERSION_ARCH.deb
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
find_program(KAVINTA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KAVINTA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-dev the libraries the programs link are named by hand.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
