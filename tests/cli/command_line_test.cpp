// The command line the batch gives each of its processes on Windows: the
// C runtime must split it back into exactly the arguments given.

#include <gtest/gtest.h>

#include "platform/windows_command_line.h"

namespace kv {
namespace {

TEST(WindowsCommandLine, EachArgumentComesBackAsItWas) {
  const struct {
    const char* arg;
    const char* quoted;
  } cases[] = {
      {"COM3", "COM3"},
      {"--status-lines", "--status-lines"},
      {"", "\"\""},
      {"C:\\images\\fw.mot", "C:\\images\\fw.mot"},  // backslashes alone need nothing
      {"C:\\Program Files\\kv\\fw.mot", "\"C:\\Program Files\\kv\\fw.mot\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},                // a backslash before a quote: both escaped
      {"C:\\logs dir\\", "\"C:\\logs dir\\\\\""},  // a trailing one must not eat the quote
      {"C:\\logs\\\\", "C:\\logs\\\\"},            // nothing to quote: left as it is
      {"ends with \\\\", "\"ends with \\\\\\\\\""},
      {"更新\\ファーム 1.mot", "\"更新\\ファーム 1.mot\""},
      {"更新\\ファーム.mot", "更新\\ファーム.mot"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoteWindowsArgument(c.arg), c.quoted) << c.arg;
  }
}

TEST(WindowsCommandLine, ProgramFirstThenArgumentsBySpaces) {
  EXPECT_EQ(windowsCommandLine({"C:\\Program Files\\kv\\kvuploader-cli.exe", "--port", "COM3",
                                "--log", "logs dir\\KVuploader_Log.COM3.txt", "--", "-fw.mot"}),
            "\"C:\\Program Files\\kv\\kvuploader-cli.exe\" --port COM3 --log "
            "\"logs dir\\KVuploader_Log.COM3.txt\" -- -fw.mot");
}

}  // namespace
}  // namespace kv
