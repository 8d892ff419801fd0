#pragma once
// The station's profile: why one cannot be read, written or used.

#include <string>

namespace texts::cli {

// Reading it; `path`: the profile as the user named it.
std::string cannotReadProfile(const std::string& path, const std::string& why);
inline constexpr char kReadingFailed[] = "reading it failed";
std::string profileTooLarge(const std::string& path);
// `why`: one of the faults below.
std::string profileFault(const std::string& path, const std::string& why);
std::string notJson(const std::string& parserWords);
inline constexpr char kNotJsonObject[] = "not a JSON object";
std::string keyTwice(const std::string& key);
std::string unknownKey(const std::string& key, const std::string& knownKeys);
std::string keyMissing(const std::string& key);
// A key's value that is not what the key takes: "must be " + one of these.
std::string keyMustBe(const std::string& key, const std::string& wanted);
inline constexpr char kNonEmptyString[] = "a string, not empty";
inline constexpr char kSha256Wanted[] = "the image's SHA-256: 64 hexadecimal digits";
inline constexpr char kSlotsWanted[] = "a list of port names, device paths or selectors, not empty";
inline constexpr char kRecordWanted[] = "the record file's path, or false for no record";
std::string wholeNumberUpTo(int most);
std::string rearmWanted(int mostSeconds);

// Using it beside the command line.
std::string profileImageMissing(const std::string& image, const std::string& path, bool there);
// `setting`: an option as written, or one of these.
inline constexpr char kImageSetting[] = "the image";
inline constexpr char kHeaderSetting[] = "the expected header";
std::string differsFromProfile(const std::string& setting, const std::string& key,
                               const std::string& path);

// The locked image, checked before each board and before a profile is written.
// (An image that cannot be read: texts::en::cannotReadImage.)
std::string imageShaChanged(const std::string& image, const std::string& sha256,
                            const std::string& locked);
std::string imageHeaderDiffers(const std::string& image, const std::string& header,
                               const std::string& expected);

// Writing it.
inline constexpr char kNoImageToLock[] = "no image to lock in the profile";
inline constexpr char kProfileNotUtf8[] =
    "a path or name for the profile is not UTF-8 text, which a JSON file must hold";

}  // namespace texts::cli
