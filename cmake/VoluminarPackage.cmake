# `make package`: a .deb of the install rules. Its dependencies are the packages of the
# shared libraries the programs link (dpkg-shlibdeps), nothing the tests use.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME voluminar)
set(CPACK_PACKAGE_VENDOR "Voluminar developers")
set(CPACK_PACKAGE_CONTACT "Voluminar developers <maintainers@voluminar.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make, edit and burn CD and DVD images")
# Lines of at most 79 characters, none starting with a dot (dpkg reads that as a control line).
set(CPACK_PACKAGE_DESCRIPTION
    "Voluminar makes data images (ISO 9660 with Joliet, an optional UDF bridge\n\
and an optional El Torito boot image) and audio CD images from WAV and MP3\n\
files. It opens images (iso, bin/cue, nrg and img) to edit, save again and\n\
extract; it backs discs up into images, burns images onto blank CDs and DVDs\n\
and erases rewritable discs. It comes as a Qt desktop program, voluminar, and\n\
a command-line program, voluminar-cli.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps would look for the private ASPI library among the system's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/src/aspi)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
