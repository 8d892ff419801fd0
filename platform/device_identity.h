#pragma once
// What two names of one device share, so that a device is not taken twice
// under two of its names. One implementation per platform.

#include <string>
#include <string_view>

namespace kv {

// POSIX: the device's number for a character device, else the path with
// every link followed; the name itself when the name leads nowhere. Windows:
// windowsPortIdentity() of the name, a path made full first.
std::string deviceIdentity(const std::string& port);
// What tells one plugging-in of a device from the next under the same name,
// where the system makes its node and links anew each time (udev for a USB
// adapter, a simulator for its terminal): on POSIX the inode number and
// change time of each link followed from `path` and of the node. Empty on Windows, where a port
// that went away fails its open instead.
std::string deviceInstance(const std::string& path);
// Windows' rule for it from the name alone: "COM3", "com3", "\\.\COM3" and
// "//./com3" are one device; a name with a folder in it is a path, the same
// in any case.
std::string windowsPortIdentity(std::string_view port);

}  // namespace kv
