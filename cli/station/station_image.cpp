#include "cli/station/station_image.h"

#include <filesystem>
#include <random>

#include "image/image_facts.h"
#include "platform/paths.h"
#include "texts/cli_station.h"
#include "texts/en.h"

namespace kvcli {

namespace {

std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A new folder only this user may enter; empty when none could be made.
std::filesystem::path privateFolder(std::error_code& error) {
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    return {};
  }
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path folder =
        base / ("kvuploader-station-" + std::to_string(random() % 1'000'000'000'000ULL));
    if (std::filesystem::create_directory(folder, error)) {
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      return folder;
    }
    if (error) {
      return {};
    }
  }
  error = std::make_error_code(std::errc::file_exists);
  return {};
}

}  // namespace

StationImageCopy::~StationImageCopy() {
  if (!m_folder.empty()) {
    std::error_code error;
    if (!m_path.empty()) {
      std::filesystem::permissions(kv::fsPath(m_path), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
    }
    std::filesystem::remove_all(kv::fsPath(m_folder), error);
  }
}

std::string StationImageCopy::make(const std::string& image, const std::string& sha256) {
  std::error_code error;
  const std::filesystem::path folder = privateFolder(error);
  if (folder.empty()) {
    return texts::en::cannotReadImage(image, error.message());
  }
  m_folder = utf8(folder);
  const std::filesystem::path copy = folder / kv::fsPath(image).filename();
  if (!std::filesystem::copy_file(kv::fsPath(image), copy, error)) {
    return texts::en::cannotReadImage(image, error.message());
  }
  m_path = utf8(copy);
  // Read-only: nothing of ours writes it again, and a mistake would show.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_read,
                               std::filesystem::perm_options::replace, error);
  const kv::image::ImageFacts facts = kv::image::readImageFacts(m_path);
  if (!facts.error.empty()) {
    return texts::en::cannotReadImage(image, facts.error);
  }
  if (facts.sha256 != sha256) {
    return texts::cli::imageShaChanged(image, facts.sha256, sha256);
  }
  return {};
}

}  // namespace kvcli
