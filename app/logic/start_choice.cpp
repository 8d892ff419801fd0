/*
 * Turns the program's arguments into an image path and a port list index, in one pass from left to
 * right. Both forms of the port option go through the same name check.
 */
#include "app/logic/start_choice.h"

#include <cctype>

#include "platform/paths.h"
#include "platform/serial_port.h"

int portIndexOf(const std::string& name) {
  if (name.size() < 4 || name.size() > 6) {
    return -1;
  }
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) {
      return -1;
    }
  }
  int number = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    // A leading zero is refused: COM07 gives -1. With at most three digits the number cannot
    // overflow.
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || (i == 3 && name[i] == '0')) {
      return -1;
    }
    number = number * 10 + (name[i] - '0');
  }
  return number >= 1 && number <= kv::kPortNameCount ? number - 1 : -1;
}

StartChoice parseStartArguments(const std::vector<std::string>& arguments) {
  StartChoice choice;
  constexpr std::string_view kPortOption = "--port";
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A --port at the very end has no value; it falls through and is skipped like an unknown
    // option.
    if (argument == kPortOption && i + 1 < arguments.size()) {
      choice.portIndex = portIndexOf(arguments[++i]);
    } else if (argument.starts_with(std::string(kPortOption) + "=")) {
      choice.portIndex = portIndexOf(argument.substr(kPortOption.size() + 1));
    } else if (argument == "--") {
      // What follows "--" is the image even with a leading dash, and replaces one found earlier.
      if (i + 1 < arguments.size()) {
        choice.image = kv::absolutePath(arguments[i + 1]);
      }
      break;
    } else if (!argument.starts_with("-") && !choice.image) {
      choice.image = kv::absolutePath(argument);
    }
  }
  return choice;
}
