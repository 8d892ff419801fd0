#pragma once
// The station's private copy of its image. Every board's update reads this
// copy, whose SHA-256 the station checked when it started, so that a build
// or a copy over the image while boards are being written never reaches a
// board: what is flashed is what was locked.

#include <string>

namespace kvcli {

class StationImageCopy {
 public:
  StationImageCopy() = default;
  ~StationImageCopy();  // removes the copy and its folder
  StationImageCopy(const StationImageCopy&) = delete;
  StationImageCopy& operator=(const StationImageCopy&) = delete;

  // Copies `image` into a folder of its own under the system's temporary
  // folder, and checks that the copy's SHA-256 is `sha256`. Empty when it
  // is; otherwise why not, naming the image.
  std::string make(const std::string& image, const std::string& sha256);
  // The copy, once made.
  const std::string& path() const { return m_path; }

 private:
  std::string m_folder;
  std::string m_path;
};

}  // namespace kvcli
