// kvuploader-cli on Windows: the arguments arrive as UTF-16 and become UTF-8,
// the program's text everywhere (the platform layer widens paths again when it
// opens files); a console is written in UTF-16.

#include <windows.h>

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/single/run.h"
#include "platform/wide_console_win32.h"
#include "platform/win32_text.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> utf8Args;
  for (int i = 1; i < argc; ++i) {
    utf8Args.push_back(kv::narrow(argv[i]));
  }
  const std::vector<std::string_view> args(utf8Args.begin(), utf8Args.end());
  const kvcli::WideConsoleStream out(std::cout, STD_OUTPUT_HANDLE);
  const kvcli::WideConsoleStream err(std::cerr, STD_ERROR_HANDLE);
  kvcli::Console console = kvcli::processConsole();
  return kvcli::runMain(args, console);
}
