# The Debian package: cpack -G DEB in the build folder writes
# kvuploader_<version>_<arch>.deb from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvuploader)
set(CPACK_PACKAGE_VENDOR "The KVuploader developers")
set(CPACK_PACKAGE_CONTACT "${KV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "firmware updater for Stellan-KQ devices over a serial port")
# The extended description: an empty line becomes " ." in the control file.
set(CPACK_PACKAGE_DESCRIPTION [=[
KVuploader sends a firmware image, a file of Motorola S-records (.mot),
to a Stellan-KQ device on a serial port, line by line under a progress
window, and tells the outcome in Japanese. A log of every exchange with
the device is kept when an update fails.

The package holds the window program kvuploader, the command-line
updater kvuploader-cli for scripts and production lines, and kvsim, a
simulated device on a pseudo-terminal.

Serial ports: on Debian the serial devices (/dev/ttyS*, /dev/ttyUSB*,
/dev/ttyACM*) belong to the group dialout, given by udev. Each user who
updates a device needs to be in it: sudo adduser USERNAME dialout, then
log in again.]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from what the programs link (dpkg-shlibdeps). Qt loads its
# window-system plugin at run time, which no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Japanese glyphs for the windows, and Qt's own dialogs in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
