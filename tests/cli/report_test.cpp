/*
 * Checks how an update's outcome becomes what a calling program sees: an exit status, an outcome
 * name and one line of JSON. The mapping functions and the string escaping are called directly,
 * while the usage error goes through runMain with string streams as its console. The JSON objects
 * are compared as whole strings, so the order of keys, the nulls and the number format are held
 * fixed along with the values.
 */
#include <gtest/gtest.h>

#include "cli/single/report.h"

#include <sstream>

#include "cli/single/run.h"

namespace kvcli {
namespace {

TEST(Report, ExitStatusForEveryOutcome) {
  EXPECT_EQ(exitStatusFor(StartOutcome::NoImage), 2);
  EXPECT_EQ(exitStatusFor(StartOutcome::NoPortSelected), 3);
  EXPECT_EQ(exitStatusFor(StartOutcome::PortOpenFailed), 3);
  EXPECT_EQ(exitStatusFor(StartOutcome::CommandFailed), 4);
  // The index is the numeric result: 1 is the success and gives 0, the others give 10 plus the
  // result, so 4 gives 14.
  const int expected[] = {10, 0, 12, 13, 14, 15, 16, 17};
  for (int result = 0; result <= 7; ++result) {
    EXPECT_EQ(exitStatusForResult(*uploadResultFrom(result), false), expected[result]) << result;
  }
  // A stop that came too late to bite leaves a finished update.
  EXPECT_EQ(exitStatusForResult(UploadResult::Updated, true), 0);
  // 130 is the shell's convention for a run ended by Ctrl-C, 128 plus signal number 2.
  EXPECT_EQ(exitStatusForResult(UploadResult::NoVerdict, true), 130);
}

TEST(Report, WorkerThatCouldNotStartIsNoTimeOut) {
  // Unlike NoVerdict, this result keeps its status and its name whether or not a stop was asked
  // for.
  for (const bool stopped : {false, true}) {
    EXPECT_EQ(exitStatusForResult(UploadResult::WorkerNotStarted, stopped), 5);
    EXPECT_STREQ(outcomeNameForResult(UploadResult::WorkerNotStarted, stopped),
                 "worker-not-started");
  }
}

TEST(Report, JsonStringsAreEscapedAndUtf8Passes) {
  EXPECT_EQ(jsonString("a\"b\\c\n\r\t\x01"), "\"a\\\"b\\\\c\\n\\r\\t\\u0001\"");
  EXPECT_EQ(jsonString("更新が完了しました。"), "\"更新が完了しました。\"");
}

TEST(Report, JsonEscapesEveryByteThatIsNotUtf8) {
  const struct {
    std::string_view text;
    const char* json;
  } cases[] = {
      {"caf\xe9.mot", "\"caf\\udce9.mot\""},                     // Latin-1
      {"\x80", "\"\\udc80\""},                                   // a stray continuation byte
      {"\xc3", "\"\\udcc3\""},                                   // cut at the end
      {"\xc3(", "\"\\udcc3(\""},                                 // cut by the next character
      {"\xc0\xaf", "\"\\udcc0\\udcaf\""},                        // an overlong '/'
      {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},             // a surrogate
      {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},  // beyond U+10FFFF
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},              // U+1F600 passes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonString(c.text), c.json) << c.json;
  }
}

TEST(Report, UsageErrorIsAJsonObjectWhenJsonWasAskedFor) {
  std::ostringstream out;
  std::ostringstream err;
  Console console{out, err};
  const std::string_view args[] = {"--json", "--bogus", "a.mot"};
  EXPECT_EQ(runMain(args, console), 1);
  EXPECT_EQ(out.str(),
            "{\"outcome\":\"usage-error\",\"result\":null,\"exitStatus\":1,"
            "\"message\":\"unknown option --bogus\",\"detail\":null,\"image\":\"\","
            "\"port\":\"\",\"device\":null,\"linesSent\":0,\"linesTotal\":0,"
            "\"seconds\":0.0,\"log\":null}\n");
  // The message also goes to the error stream as plain text, so the output stream stays a single
  // JSON object.
  EXPECT_NE(err.str().find("unknown option --bogus"), std::string::npos);
  // After "--", --json is an image's name, not the option.
  std::ostringstream plain;
  Console plainConsole{plain, err};
  const std::string_view operands[] = {"--port", "COM1", "--", "--json", "b.mot"};
  EXPECT_EQ(runMain(operands, plainConsole), 1);
  EXPECT_EQ(plain.str(), "");
}

TEST(Report, JsonIsOneLineWithNullsForWhatIsMissing) {
  UpdateReport report;
  report.outcome = "image-or-log-unavailable";
  report.exitStatus = 2;
  report.message = "MOTファイルが選択されていません";
  report.detail = "cannot read the image a.mot: No such file or directory";
  report.image = "a.mot";
  report.port = "COM1";
  // Seconds are printed with one decimal, so 0.04 comes out as 0.0.
  report.seconds = 0.04;
  EXPECT_EQ(toJson(report),
            "{\"outcome\":\"image-or-log-unavailable\",\"result\":null,\"exitStatus\":2,"
            "\"message\":\"MOTファイルが選択されていません\","
            "\"detail\":\"cannot read the image a.mot: No such file or directory\","
            "\"image\":\"a.mot\",\"port\":\"COM1\",\"device\":null,\"linesSent\":0,"
            "\"linesTotal\":0,\"seconds\":0.0,\"log\":null}\n");
  // An empty detail turns into null, whereas an empty image or port stays an empty string, as the
  // usage error above shows.
  report.result = 1;
  report.detail.clear();
  report.log = "/w/KVuploader_Log.txt";
  const std::string json = toJson(report);
  EXPECT_NE(json.find("\"result\":1,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"detail\":null,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"log\":\"/w/KVuploader_Log.txt\"}"), std::string::npos) << json;
}

}  // namespace
}  // namespace kvcli
