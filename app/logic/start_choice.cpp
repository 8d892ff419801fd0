#include "app/logic/start_choice.h"

#include <cctype>

#include "platform/paths.h"
#include "platform/serial_port.h"
#include "texts/app_usage.h"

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

StartChoice::Ask textAsked(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--") {
      break;  // what follows is a file name
    }
    if (argument == "--help" || argument == "-h") {
      return StartChoice::Ask::Help;
    }
    if (argument == "--version") {
      return StartChoice::Ask::Version;
    }
  }
  return StartChoice::Ask::Window;
}

StartChoice parseStartArguments(const std::vector<std::string>& arguments) {
  StartChoice choice;
  if (const StartChoice::Ask asked = textAsked(arguments); asked != StartChoice::Ask::Window) {
    choice.ask = asked;
    return choice;
  }
  constexpr std::string_view kPortOption = "--port";
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == kPortOption && i + 1 == arguments.size()) {
      choice.ask = StartChoice::Ask::UsageError;
      choice.usageError = texts::app::needsValue(argument);
      return choice;
    }
    if (argument == kPortOption) {
      choice.portIndex = portIndexOf(arguments[++i]);
    } else if (argument.starts_with(std::string(kPortOption) + "=")) {
      choice.portIndex = portIndexOf(argument.substr(kPortOption.size() + 1));
    } else if (argument == "--") {
      if (i + 1 < arguments.size()) {
        choice.image = kv::absolutePath(arguments[i + 1]);
      }
      break;
    } else if (argument.starts_with("-") && argument != "-") {
      choice.ask = StartChoice::Ask::UsageError;
      choice.usageError = texts::app::unknownOption(argument);
      return choice;
    } else if (!choice.image) {
      choice.image = kv::absolutePath(argument);
    }
  }
  return choice;
}
