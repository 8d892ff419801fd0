/*
 * Turns a selector into the one listed device it describes. The text is parsed into the fields a
 * device must have, each device is tested against them, and the number of matches decides the
 * result: one is returned, none or several become an error that lists candidates. A caller can
 * test the prefix first, since that check accepts malformed selectors which the selection then
 * rejects with the expected forms.
 */
#include "platform/port_selector.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace kv {

namespace {

constexpr std::string_view kUsb = "usb:";
constexpr std::string_view kSerial = "serial:";
constexpr std::string_view kLocation = "location:";

bool equalNoCase(std::string_view a, std::string_view b) {
  // Given both ends of both ranges, std::equal also compares lengths, so a mere prefix is not
  // equal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool isHexId(std::string_view id) {
  return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

// What a device must have to match; an empty field matches anything.
struct Wanted {
  std::string usbId;
  std::string serial;
  std::string location;
};

std::optional<Wanted> parse(const std::string& selector) {
  const std::string_view text = selector;
  Wanted wanted;
  if (text.starts_with(kSerial)) {
    wanted.serial = text.substr(kSerial.size());
    return wanted.serial.empty() ? std::nullopt : std::optional(wanted);
  }
  if (text.starts_with(kLocation)) {
    wanted.location = text.substr(kLocation.size());
    return wanted.location.empty() ? std::nullopt : std::optional(wanted);
  }
  if (!text.starts_with(kUsb)) {
    return std::nullopt;
  }
  // usb:VID:PID[:SERIAL]; a serial number may itself hold colons.
  const std::string_view rest = text.substr(kUsb.size());
  // The size is tested first, which keeps the indexing and both substr() calls in range.
  // "0403:6001" is exactly 9 characters with its colon at index 4; anything longer needs a colon
  // at index 9 and at least one character after it, so "0403:6001:" is refused.
  if (rest.size() < 9 || rest[4] != ':' || !isHexId(rest.substr(0, 4)) ||
      !isHexId(rest.substr(5, 4)) || (rest.size() > 9 && (rest[9] != ':' || rest.size() == 10))) {
    return std::nullopt;
  }
  wanted.usbId = rest.substr(0, 9);
  if (rest.size() > 9) {
    // Takes everything after the second colon: "0403:6001:A5:1" gives the serial "A5:1".
    wanted.serial = rest.substr(10);
  }
  return wanted;
}

// A place names its interface ("1-1.4:1.0") or the whole adapter ("1-1.4").
bool atLocation(const std::string& location, const std::string& wanted) {
  // The colon keeps "1-1.4" from matching "1-1.42". Equal strings are settled first, so the index
  // falls inside a longer location.
  return location == wanted || (location.starts_with(wanted) && location[wanted.size()] == ':');
}

// Every field that was given must match. Ids and serials ignore case; a location is compared
// exactly.
bool matches(const SerialDevice& device, const Wanted& wanted) {
  return (wanted.usbId.empty() || equalNoCase(device.usbId, wanted.usbId)) &&
         (wanted.serial.empty() ||
          (!device.serial.empty() && equalNoCase(device.serial, wanted.serial))) &&
         (wanted.location.empty() || atLocation(device.location, wanted.location));
}

std::string listed(const std::vector<const SerialDevice*>& devices) {
  std::string text;
  for (const SerialDevice* device : devices) {
    text += (text.empty() ? "" : "; ") + device->devicePath + " (" + identityText(*device) + ")";
  }
  return text.empty() ? "no serial device with USB identity" : text;
}

}  // namespace

bool isPortSelector(const std::string& name) {
  const std::string_view text = name;
  return text.starts_with(kUsb) || text.starts_with(kSerial) || text.starts_with(kLocation);
}

PortSelection selectPort(const std::string& selector, const std::vector<SerialDevice>& devices) {
  PortSelection selection;
  const std::optional<Wanted> wanted = parse(selector);
  if (!wanted) {
    selection.error = selector +
                      " is not a port selector: usb:VID:PID, usb:VID:PID:SERIAL, serial:SERIAL or "
                      "location:PLACE (VID and PID four hex digits each)";
    return selection;
  }
  std::vector<const SerialDevice*> found;
  // Devices with a USB id, matching or not: what the message offers when nothing matches. Both
  // vectors point into `devices`, so they must not outlive this call.
  std::vector<const SerialDevice*> usb;
  for (const SerialDevice& device : devices) {
    if (!device.usbId.empty()) {
      usb.push_back(&device);
    }
    if (matches(device, *wanted)) {
      found.push_back(&device);
    }
  }
  if (found.size() == 1) {
    selection.device = *found.front();
  } else if (found.empty()) {
    // Set only here, so that an absent device can be told from a malformed or ambiguous selector.
    selection.noneMatched = true;
    selection.error = selector + " matches no port; found: " + listed(usb);
  } else {
    selection.error = selector + " matches " + std::to_string(found.size()) +
                      " ports, name one of them: " + listed(found);
  }
  return selection;
}

}  // namespace kv
