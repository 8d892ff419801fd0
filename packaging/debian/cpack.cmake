# The Debian packages: cpack -G DEB in the build folder writes
# kvuploader_<version>_<arch>.deb (the window program and the command line)
# and kvuploader-sim_<version>_<arch>.deb (the simulated device) from the
# install rules' components.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvuploader)
set(CPACK_PACKAGE_VENDOR "The KVuploader developers")
set(CPACK_PACKAGE_CONTACT "${KV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${KV_HOMEPAGE}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main sim)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME kvuploader)
set(CPACK_DEBIAN_SIM_PACKAGE_NAME kvuploader-sim)

# The summary first, then the extended description: an empty line becomes
# " ." in the control file.
set(CPACK_DEBIAN_MAIN_DESCRIPTION [=[
firmware updater for Stellan-KQ devices over a serial port
KVuploader sends a firmware image, a file of Motorola S-records (.mot),
to a Stellan-KQ device on a serial port, line by line under a progress
window, and tells the outcome in Japanese. A log of every exchange with
the device is kept when an update fails.

The package holds the window program kvuploader and the command-line
updater kvuploader-cli for scripts and production lines, which updates
several devices at once.

Serial ports: on Debian the serial devices (/dev/ttyS*, /dev/ttyUSB*,
/dev/ttyACM*) belong to the group dialout, given by udev. Each user who
updates a device needs to be in it: sudo adduser USERNAME dialout, then
log in again.]=])
set(CPACK_DEBIAN_SIM_DESCRIPTION [=[
simulated Stellan-KQ device on a pseudo-terminal
kvsim answers on a pseudo-terminal as a Stellan-KQ device does on its
serial line, with faults on request (lost acknowledgements, errors,
hang-ups, a silent device), so that KVuploader can be tried, tested and
measured without hardware.]=])

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from what the programs link (dpkg-shlibdeps). Qt loads its
# window-system plugin at run time, which no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Japanese glyphs for the windows, and Qt's own dialogs in Japanese.
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_MAIN_PACKAGE_SUGGESTS "kvuploader-sim")
set(CPACK_DEBIAN_SIM_PACKAGE_SUGGESTS "kvuploader")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
