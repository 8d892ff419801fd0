// Any bytes as an image file: the line reader gives exactly the lines of a
// plain split at LF, wherever its read buffer happens to end, up to a line
// past its limit, where it stops; gives them again after a rewind; and the
// transfer sends each of them as the same bytes.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/update_job.h"
#include "fuzz/scratch_file.h"
#include "testkit/scripted_port.h"

namespace {

// The reader fills 64 KiB at a time; padding puts the fuzzed bytes across
// that edge. Should the size change, the padded runs still test a long file.
constexpr size_t kReaderBuffer = 64 * 1024;
constexpr uint8_t kPadFlag = 0x80;

// Lines of 63 characters, cut to `length`: the last may run into the fuzzed bytes.
void appendPadding(std::string& bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    bytes += i % 64 == 63 ? '\n' : 'P';
  }
}

// The lines a plain split gives up to the first one past the reader's limit,
// where the reader must stop; `tooLong` says whether there is one.
std::vector<std::string> withinLimit(std::vector<std::string> lines, bool& tooLong) {
  const auto over = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.size() > MotFile::kLineLimit;
  });
  tooLong = over != lines.end();
  lines.erase(over, lines.end());
  return lines;
}

std::vector<std::string> readAll(MotFile& file, bool tooLong) {
  std::vector<std::string> lines;
  std::string line;
  MotFile::ReadResult read;
  while ((read = file.readLine(line)) == MotFile::ReadResult::Line) {
    lines.push_back(line);
  }
  if (tooLong) {
    if (read != MotFile::ReadResult::TooLong) {
      std::abort();  // no line past the limit is handed out
    }
  } else if (read != MotFile::ReadResult::End || file.readLine(line) != MotFile::ReadResult::End ||
             !line.empty()) {
    std::abort();  // a regular file ends, and stays ended
  }
  return lines;
}

// "at\r" before a zero byte would be taken for the attention command: such a
// line is not expected to go out like the others.
bool sentAsALine(const std::string& line) {
  return std::strcmp(line.c_str(), "at\r") != 0;
}

// Every write answered with one '.': each line goes out once, as its bytes and
// a CR, and as the device never gives a verdict the result is 6.
void checkTransfer(const std::string& path, const std::vector<std::string>& lines) {
  kvtest::VirtualClock clock;
  kv::setClock(&clock);
  auto port = std::make_unique<kvtest::ScriptedPort>(clock);
  port->setResponder([](const std::string&, kvtest::ScriptedPort& p) { p.arrive("."); });
  const kvtest::ScriptedPort& device = *port;
  g_job.m_hComm = std::move(port);
  g_job.m_strReplyRest.clear();  // as the opening exchanges of every update do
  if (!g_job.m_motFile.open(path)) {
    std::abort();
  }
  // As the count takes it: the transfer must find the same lines again.
  g_job.m_motSnapshot.clear();
  for (const std::string& line : lines) {
    g_job.m_motSnapshot.take(line);
  }
  g_job.m_motSnapshot.seal();
  if (SendMotData() != 6 || g_job.m_nLineNo != static_cast<int32_t>(lines.size())) {
    std::abort();
  }
  if (device.writes().size() != lines.size()) {
    std::abort();
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    if (device.writes()[i] != lines[i] + "\r") {
      std::abort();
    }
  }
  g_job.m_hComm.reset();
  g_job.m_motFile.close();
  kv::setClock(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kvfuzz::ScratchFile image;
  if (size < 1) {
    return 0;
  }
  const bool padded = (data[0] & kPadFlag) != 0;
  // Kept between inputs, like the reader below: fresh 64 KiB blocks for every
  // input would cost more than the test.
  static std::string bytes;
  bytes.clear();
  if (padded) {
    appendPadding(bytes, kReaderBuffer - (data[0] & ~kPadFlag));
  }
  bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  if (kvfuzz::endMarkNearLimit(bytes, MotFile::kLineLimit)) {
    return 0;
  }
  bool tooLong = false;
  const std::vector<std::string> expected = withinLimit(kvfuzz::splitLines(bytes), tooLong);

  static MotFile file;
  if (!file.open(image.write(bytes))) {
    std::abort();
  }
  if (readAll(file, tooLong) != expected || !file.rewind() || readAll(file, tooLong) != expected) {
    std::abort();
  }
  file.close();

  // A padded image is a thousand exchanges: too slow here.
  bool plain = !padded && !tooLong;
  for (const std::string& line : expected) {
    plain = plain && sentAsALine(line);
  }
  if (plain) {
    if (!g_job.m_logFile.isOpen()) {
      g_job.m_logFile.create("/dev/null");  // written to, never read
    }
    checkTransfer(image.path(), expected);
  }
  return 0;
}
