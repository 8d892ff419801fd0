#pragma once
// The image's S-records looked over line by line, before anything is sent
// (kvuploader-cli --check). The engine sends lines unparsed, so this is where
// a broken image is caught without a device.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class MotFile;

namespace kv::image {

// The updater's line buffer held 254 characters; longer lines are sent whole,
// but a device may not expect them.
inline constexpr size_t kLongLine = 254;

enum class Severity { Fault, Warning };

// What a finding is about, for a front end that words it in its own language.
enum class FindingKind {
  // Faults
  NotARecord,  // no S-record: start, type, hex digits or length
  Checksum,    // a record whose checksum does not match
  EmptyLine,
  LoneCr,            // a CR that does not end a line
  AfterTermination,  // records after the termination record
  CountMismatch,     // an S5/S6 count that does not match
  NoTermination,
  NoRecords,    // an empty image
  LineTooLong,  // longer than the reader holds
  // Warnings
  LongLine,
  LateHeader,
  MixedDataTypes,
  OtherTermination,  // a termination record of another kind than the data records
};

struct Finding {
  int64_t line = 0;  // 1-based
  Severity severity = Severity::Fault;
  std::string text;
  FindingKind kind = FindingKind::NotARecord;
};

struct CheckSummary {
  int64_t lines = 0;
  int64_t dataRecords = 0;
  uint64_t dataBytes = 0;
  int64_t faults = 0;
  int64_t warnings = 0;
  bool stopped = false;  // the check ended before the end of the file
};

// --check reports this many findings at most, then stops reading: a file that
// is no image (/dev/urandom) would otherwise fill the terminal for ever.
inline constexpr int64_t kFindingLimit = 100;

// Looks at one line after another (without line ends) and reports each
// finding as it is found, so that an image of any size streams through.
class ImageCheck {
 public:
  using Report = std::function<void(const Finding&)>;
  explicit ImageCheck(Report report) : m_report(std::move(report)) {}

  void line(std::string_view text);
  // A line that the reader refused as longer than it holds (`why`); the
  // check stops there.
  void lineTooLong(const std::string& why);
  // A line that ran past the limit through CRs: the file's line ends are CR alone.
  void loneCrLineEnds(const std::string& why);
  // The checks that need the whole file: called after the last line.
  void end();
  void stop() { m_summary.stopped = true; }
  const CheckSummary& summary() const { return m_summary; }

 private:
  void fault(FindingKind kind, std::string text) { add(Severity::Fault, kind, std::move(text)); }
  void warn(FindingKind kind, std::string text) { add(Severity::Warning, kind, std::move(text)); }
  void add(Severity severity, FindingKind kind, std::string text);
  void dataRecord(int type, size_t bytes);
  void countRecord(uint32_t count);
  void terminationRecord(int type);

  Report m_report;
  CheckSummary m_summary;
  int64_t m_records = 0;
  int64_t m_terminationLine = 0;
  bool m_afterEndSeen = false;
  bool m_brokenBefore = false;  // a line that is no record at all came already
  int m_dataType = 0;           // type of the first data record
  bool m_mixedTypesSeen = false;
};

enum class CheckEnd {
  Complete,
  Stopped,    // `stopWhen` held, or a line was too long to read
  ReadError,  // the file's error text is left in the file
};

// Reads the image through `file` (already open) into `check`, line by line,
// until its end or until `stopWhen` (may be empty) holds after a line.
CheckEnd checkImageFile(MotFile& file, ImageCheck& check,
                        const std::function<bool(const CheckSummary&)>& stopWhen = {});

// "IMAGE:LINE: fault: text"
std::string formatFinding(std::string_view image, const Finding& finding);
// "IMAGE: 8195 lines, 8192 data records (262144 bytes); no faults, no warnings"
std::string formatSummary(std::string_view image, const CheckSummary& summary);

}  // namespace kv::image
