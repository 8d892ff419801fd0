/*
 * Weighs an image's lines against each other as they stream past and hands each finding to a
 * callback, keeping only counters and a few flags. checkImageFile pulls lines from the reader into
 * line(), which turns away empty lines, lines with a CR inside and lines the parser refuses before
 * it compares a record with those already seen. What only the whole image can show is left to
 * end(), which is skipped after a stop or a read error. Nothing resets the state, so each image
 * needs its own ImageCheck.
 */
#include "image/image_check.h"

#include <string>

#include "image/mot_file.h"
#include "image/srecord.h"

namespace kv::image {

namespace srec = kv::srec;

namespace {

// Types are 0 to 9: the parser refuses any other.
std::string typeName(int type) {
  // Braces make a string of these two characters; parentheses would ask for 83 copies of the
  // digit, 83 being 'S' in ASCII.
  return {'S', static_cast<char>('0' + type)};
}

// The termination record that belongs to each kind of data record.
int terminationFor(int dataType) {
  return 10 - dataType;  // S1 - S9, S2 - S8, S3 - S7
}

std::string plural(int64_t n, const char* word) {
  return n == 0 ? std::string("no ") + word + "s"
                : std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

// The count goes up before the callback runs, so a callback that looks at summary() sees this
// finding included.
void ImageCheck::add(Severity severity, FindingKind kind, std::string text) {
  ++(severity == Severity::Fault ? m_summary.faults : m_summary.warnings);
  m_report(Finding{m_summary.lines, severity, std::move(text), kind});
}

void ImageCheck::line(std::string_view text) {
  ++m_summary.lines;
  if (text.size() > kLongLine) {
    warn(FindingKind::LongLine,
         std::to_string(text.size()) + " characters, more than " + std::to_string(kLongLine) +
             ": the line is sent whole; make sure the device takes lines this long");
  }
  if (text.empty()) {
    // m_brokenBefore stays as it was: an empty line cannot be a lost data record, so a later count
    // record is still compared.
    fault(FindingKind::EmptyLine, "empty line (it would go out as a lone CR)");
    return;
  }
  // The device ends a record at every CR, the updater a line only at LF: a
  // file with CR-only line ends goes out as one line that the device takes
  // as many, and its verdict is lost.
  if (const size_t cr = text.find('\r'); cr != std::string_view::npos) {
    fault(FindingKind::LoneCr, loneCrText(cr + 1));
    m_brokenBefore = true;
    return;
  }
  const srec::ParseResult parsed = srec::parseSRecord(text);
  if (!parsed.ok()) {
    fault(parsed.fault == srec::Fault::checksum ? FindingKind::Checksum : FindingKind::NotARecord,
          std::string(srec::faultName(parsed.fault)) + ": " + parsed.description);
    // The line enters neither the record count nor the termination check, so an image whose only
    // S7 has a bad checksum also gets the missing-termination fault from end().
    m_brokenBefore = true;
    return;
  }
  const srec::Record& record = parsed.record;
  // Tested before this record is handled, so the first termination record cannot trip it. A second
  // one does, and is still handled below.
  if (m_terminationLine > 0 && !m_afterEndSeen) {
    m_afterEndSeen = true;  // what follows is one fault, not one per line
    fault(FindingKind::AfterTermination, typeName(record.type) +
                                             " record after the termination record of line " +
                                             std::to_string(m_terminationLine));
  }
  if (record.type == 0 && m_records > 0) {
    warn(FindingKind::LateHeader, "header record (S0) after other records");
  } else if (srec::isDataRecord(record.type)) {
    dataRecord(record.type, record.data.size());
  } else if (record.type == 5 || record.type == 6) {
    countRecord(record.address);
  } else if (srec::isTerminationRecord(record.type)) {
    terminationRecord(record.type);
  }
  // Counted last, so that the S0 test above sees only the records before this one.
  ++m_records;
}

void ImageCheck::dataRecord(int type, size_t bytes) {
  ++m_summary.dataRecords;
  m_summary.dataBytes += bytes;
  if (m_dataType == 0) {
    m_dataType = type;
  } else if (type != m_dataType && !m_mixedTypesSeen) {
    m_mixedTypesSeen = true;  // once is enough to point at the mix
    warn(FindingKind::MixedDataTypes,
         typeName(type) + " data record among " + typeName(m_dataType) + " records");
  }
}

// The parser leaves an S5 or S6 count in the address field: S5030003F9 arrives here as 3.
void ImageCheck::countRecord(uint32_t count) {
  // The count covers the data records before it. Whether a broken line was
  // one cannot be told, and a fault already stands for it.
  const uint64_t expected = static_cast<uint64_t>(m_summary.dataRecords);
  if (count != expected && !m_brokenBefore) {
    fault(FindingKind::CountMismatch, "the count record says " + std::to_string(count) +
                                          " data records, " + std::to_string(expected) +
                                          " come before it");
  }
}

void ImageCheck::terminationRecord(int type) {
  if (m_terminationLine == 0) {
    m_terminationLine = m_summary.lines;
  }
  // After S3 data an S9 is warned of, as 10 - 3 asks for S7; without data records any termination
  // record will do.
  if (m_dataType != 0 && type != terminationFor(m_dataType)) {
    warn(FindingKind::OtherTermination,
         typeName(type) + " ends " + typeName(m_dataType) + " data records; " +
             typeName(terminationFor(m_dataType)) + " belongs to them");
  }
}

void ImageCheck::lineTooLong(const std::string& why) {
  // The refused line never went through line(), so it is counted here to give the finding its
  // number.
  ++m_summary.lines;
  fault(FindingKind::LineTooLong, why + "; the rest of the file is not checked");
  stop();
}

void ImageCheck::loneCrLineEnds(const std::string& why) {
  ++m_summary.lines;
  fault(FindingKind::LoneCr, why + "; the rest of the file is not checked");
  stop();
}

void ImageCheck::end() {
  if (m_summary.lines == 0) {
    fault(FindingKind::NoRecords, "the image is empty");
  } else if (m_terminationLine == 0) {
    fault(FindingKind::NoTermination, "no termination record (S7, S8 or S9) at the end");
  }
}

CheckEnd checkImageFile(MotFile& file, ImageCheck& check,
                        const std::function<bool(const CheckSummary&)>& stopWhen) {
  std::string line;
  MotFile::ReadResult read;
  while ((read = file.readLine(line)) == MotFile::ReadResult::Line) {
    check.line(line);
    // Asked after the last line too: if it holds there, the outcome is Stopped and end() does not
    // run.
    if (stopWhen && stopWhen(check.summary())) {
      check.stop();
      return CheckEnd::Stopped;
    }
  }
  switch (read) {
    case MotFile::ReadResult::Error:
      return CheckEnd::ReadError;
    case MotFile::ReadResult::TooLong:
      if (file.stoppedAtLoneCr()) {
        check.loneCrLineEnds(file.errorText());
        return CheckEnd::Stopped;
      }
      check.lineTooLong(file.errorText());
      return CheckEnd::Stopped;
    case MotFile::ReadResult::Line:
    case MotFile::ReadResult::End:
      break;
  }
  check.end();
  return CheckEnd::Complete;
}

std::string formatFinding(std::string_view image, const Finding& finding) {
  return std::string(image) + ":" + std::to_string(finding.line) + ": " +
         (finding.severity == Severity::Fault ? "fault: " : "warning: ") + finding.text;
}

std::string formatSummary(std::string_view image, const CheckSummary& summary) {
  return std::string(image) + ": " + plural(summary.lines, "line") + ", " +
         plural(summary.dataRecords, "data record") + " (" +
         plural(static_cast<int64_t>(summary.dataBytes), "byte") + " of data); " +
         plural(summary.faults, "fault") + ", " + plural(summary.warnings, "warning") +
         (summary.stopped ? "; checking stopped at line " + std::to_string(summary.lines) : "");
}

}  // namespace kv::image
