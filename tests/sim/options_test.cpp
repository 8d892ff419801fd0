/*
 * Feeds argument lists to the option parser and checks the structure or the error that comes back.
 * A usable list fills the optional options, part of them in a nested device structure; an unusable
 * one leaves the optional empty and sets an error text. The tests therefore look at the optional
 * before they read anything through it.
 */
#include "sim/options.h"

#include <gtest/gtest.h>

namespace {

using kv::sim::parseOptions;

// Values come both as the next argument and after an equals sign. The flags --split and --silent
// stand directly before another option, so a parser that took a value for them would swallow
// --hangup-at or --sector-size and fail the checks below.
TEST(KvsimOptions, ReadsValuesInBothSpellings) {
  const kv::sim::ParsedOptions parsed = parseOptions({"--baud",
                                                      "115200",
                                                      "--erase-ms=250",
                                                      "--drop-ack",
                                                      "2,5-7",
                                                      "--drop-rate",
                                                      "0.25",
                                                      "--seed=9",
                                                      "--download-reply",
                                                      "ok",
                                                      "--split",
                                                      "--hangup-at",
                                                      "4",
                                                      "--mute-at",
                                                      "5",
                                                      "--chatter-at=6",
                                                      "--out",
                                                      "flash.mot",
                                                      "--line-latency-us",
                                                      "300",
                                                      "--silent",
                                                      "--sector-size",
                                                      "0x1000"});
  // Fatal on failure, because the next line dereferences the optional.
  ASSERT_TRUE(parsed.options) << parsed.error;
  const kv::sim::SimOptions& o = *parsed.options;
  EXPECT_EQ(o.baud, 115200u);
  EXPECT_EQ(o.device.eraseTime, std::chrono::milliseconds(250));
  // Ranges include both ends and mix with single numbers: "2,5-7" gives 2, 5, 6 and 7.
  EXPECT_EQ(o.device.dropAcks, (std::set<int>{2, 5, 6, 7}));
  EXPECT_DOUBLE_EQ(o.device.dropRate, 0.25);
  EXPECT_EQ(o.device.seed, 9u);
  EXPECT_TRUE(o.device.downloadReplyOk);
  EXPECT_TRUE(o.split);
  EXPECT_TRUE(o.device.silent);
  EXPECT_EQ(o.device.hangupAt, 4);
  EXPECT_EQ(o.device.muteAt, 5);
  EXPECT_EQ(o.device.chatterAt, 6);
  EXPECT_EQ(o.out, "flash.mot");
  EXPECT_EQ(o.lineLatency, std::chrono::microseconds(300));
  EXPECT_EQ(o.device.sectorSize, 0x1000u);
}

TEST(KvsimOptions, DefaultsAreThoseOfTheRealDevice) {
  const kv::sim::ParsedOptions parsed = parseOptions({});
  ASSERT_TRUE(parsed.options);
  EXPECT_EQ(parsed.options->baud, 0u);
  EXPECT_EQ(parsed.options->device.sectorSize, 65536u);
  EXPECT_EQ(parsed.options->device.eraseTime, std::chrono::milliseconds(100));
  EXPECT_EQ(parsed.options->device.verdictDelay, std::chrono::milliseconds(0));
  EXPECT_FALSE(parsed.options->device.downloadReplyOk);
}

TEST(KvsimOptions, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--baud"},
      {"--baud", "fast"},
      {"--drop-rate", "1.5"},
      {"--drop-ack", "0"},
      {"--drop-ack", "5-2"},
      {"--erase-ms", "-1"},
      {"--silent=yes"},
      {"--download-reply", "yes"},
      {"--error-at", "x"},
      {"--out", ""},
      {"--sector-size", "0x"},
      {"--sector-size", "0x1G"},
  };
  for (const std::vector<std::string>& args : bad) {
    SCOPED_TRACE(args.front());
    const kv::sim::ParsedOptions parsed = parseOptions(args);
    EXPECT_FALSE(parsed.options);
    EXPECT_FALSE(parsed.error.empty());
  }
  EXPECT_TRUE(parseOptions({"--help"}).help);
}

}  // namespace
