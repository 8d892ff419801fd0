#include "bench/soak_plan.h"

#include <sys/stat.h>

namespace kvbench {

namespace {

constexpr double kBaud = 115200;
// One board in this many is faulty, the kinds in turn.
constexpr int kFaultEvery = 13;
// Where a hanging-up board drops the line: well into the image.
constexpr int kHangupLine = 40;

}  // namespace

const char* boardKindName(BoardKind kind) {
  switch (kind) {
    case BoardKind::Good:
      return "good";
    case BoardKind::Refused:
      return "refuses the image";
    case BoardKind::Hangup:
      return "drops the line";
    case BoardKind::Silent:
      return "never answers";
  }
  return "?";
}

std::vector<BoardKind> soakBoards(int count) {
  const BoardKind faults[] = {BoardKind::Refused, BoardKind::Hangup, BoardKind::Silent};
  std::vector<BoardKind> boards;
  for (int i = 0; i < count; ++i) {
    const bool faulty = i % kFaultEvery == kFaultEvery - 1;
    boards.push_back(faulty ? faults[(i / kFaultEvery) % 3] : BoardKind::Good);
  }
  return boards;
}

std::vector<std::string> boardArgs(BoardKind kind, const std::string& link) {
  std::vector<std::string> args{"--link", link, "--baud", "115200", "--sector-size", "0"};
  switch (kind) {
    case BoardKind::Good:
      args.push_back("--exit-after-reset");
      break;
    case BoardKind::Refused:
      args.push_back("--download-error");
      break;
    case BoardKind::Hangup:
      args.insert(args.end(), {"--hangup-at", std::to_string(kHangupLine)});
      break;
    case BoardKind::Silent:
      args.push_back("--silent");
      break;
  }
  return args;
}

double wireSecondsPerBoard(const Image& image) {
  struct stat info {};
  if (::stat(image.path.c_str(), &info) != 0) {
    return 0;
  }
  // The file's LF becomes the CR that ends each line on the wire; one '.' back.
  const double bytes = double(info.st_size) + double(image.lines);
  return bytes * 10 / kBaud;
}

}  // namespace kvbench
