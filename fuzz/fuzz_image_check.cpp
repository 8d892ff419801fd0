// Any bytes as the image of --check: the check reads the whole file, counts
// what it reports, and its figures agree with a line-by-line parse of its own.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/scratch_file.h"
#include "image/image_check.h"
#include "image/mot_file.h"
#include "image/srecord.h"

namespace {

struct Expected {
  int64_t dataRecords = 0;
  uint64_t dataBytes = 0;
  std::vector<bool> refused;  // per line: empty or not a record
};

Expected parseEach(const std::vector<std::string>& lines) {
  Expected expected;
  for (const std::string& line : lines) {
    const kv::srec::ParseResult parsed = kv::srec::parseSRecord(line);
    expected.refused.push_back(line.empty() || !parsed.ok());
    if (parsed.ok() && kv::srec::isDataRecord(parsed.record.type)) {
      ++expected.dataRecords;
      expected.dataBytes += parsed.record.data.size();
    }
  }
  return expected;
}

void checkFindings(const std::vector<kv::image::Finding>& findings,
                   const kv::image::CheckSummary& summary, const Expected& expected) {
  int64_t faults = 0;
  int64_t warnings = 0;
  int64_t previous = 0;
  std::vector<bool> faulted(static_cast<size_t>(summary.lines) + 1, false);
  for (const kv::image::Finding& finding : findings) {
    if (finding.line < previous || finding.line > summary.lines || finding.text.empty()) {
      std::abort();
    }
    // Line 0 only for the empty image, whose fault has no line to name.
    if (finding.line == 0 && summary.lines != 0) {
      std::abort();
    }
    previous = finding.line;
    const bool fault = finding.severity == kv::image::Severity::Fault;
    (fault ? faults : warnings) += 1;
    faulted[static_cast<size_t>(finding.line)] =
        faulted[static_cast<size_t>(finding.line)] || fault;
    (void)kv::image::formatFinding("image.mot", finding);
  }
  if (faults != summary.faults || warnings != summary.warnings) {
    std::abort();
  }
  for (size_t i = 0; i < expected.refused.size(); ++i) {
    if (expected.refused[i] && !faulted[i + 1]) {
      std::abort();  // a line that is no record passed without a fault
    }
  }
  if (summary.lines == 0 && summary.faults == 0) {
    std::abort();  // an empty image is never fit to send
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kvfuzz::ScratchFile image;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (kvfuzz::endMarkNearLimit(bytes, MotFile::kLineLimit)) {
    return 0;
  }
  std::vector<std::string> lines = kvfuzz::splitLines(bytes);
  // The reader stops at a line past its limit, and the check with it.
  const auto over = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.size() > MotFile::kLineLimit;
  });
  const bool tooLong = over != lines.end();
  lines.erase(over, lines.end());
  const Expected expected = parseEach(lines);

  // One reader for all inputs, as the program keeps one: a fresh 64 KiB buffer
  // for every input would cost more than the check itself.
  static MotFile file;
  if (!file.open(image.write(bytes))) {
    std::abort();
  }
  std::vector<kv::image::Finding> findings;
  kv::image::ImageCheck check(
      [&](const kv::image::Finding& finding) { findings.push_back(finding); });
  const kv::image::CheckEnd end = kv::image::checkImageFile(file, check);
  if (end != (tooLong ? kv::image::CheckEnd::Stopped : kv::image::CheckEnd::Complete)) {
    std::abort();
  }
  const kv::image::CheckSummary& summary = check.summary();
  if (summary.lines != static_cast<int64_t>(lines.size() + (tooLong ? 1 : 0)) ||
      summary.dataRecords != expected.dataRecords || summary.dataBytes != expected.dataBytes) {
    std::abort();
  }
  checkFindings(findings, summary, expected);
  (void)kv::image::formatSummary("image.mot", summary);
  return 0;
}
