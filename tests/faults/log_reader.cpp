/*
 * Turns two records of one transfer, the uploader's log and the device's trace, into bytes that
 * can be compared. The log is cut into entries at its markers and the data of its reads is joined;
 * the trace is decoded into chunks, which are then searched for in that joined text. Because of
 * the joining, a chunk may be spread over several reads.
 */
#include "tests/faults/log_reader.h"

#include <algorithm>
#include <array>

#include "engine/log_markers.h"

namespace kvfaults {
namespace {

constexpr std::array<std::string_view, 14> kMarkers = {
    logmark::kLogStart,      logmark::kSendData,       logmark::kReceiveRcvbuf,
    logmark::kReceiveChkbuf, logmark::kSectErase,      logmark::kWait2Sec,
    logmark::kIntervalOver,  logmark::kMotDataSend,    logmark::kEndMotDataSend,
    logmark::kWait1Sec,      logmark::kReceiveRcvbuf2, logmark::kReceiveChkbuf2,
    logmark::kSendReset,     logmark::kResetSendError,
};

// Every LF was stored as CR LF; a CR was stored as it is.
std::string writtenText(std::string_view onDisk) {
  std::string text;
  text.reserve(onDisk.size());
  for (size_t i = 0; i < onDisk.size(); ++i) {
    // A written CR LF is stored as CR CR LF: the first CR is followed by a CR and stays, the
    // second is dropped, which gives CR LF again.
    if (onDisk[i] == '\r' && i + 1 < onDisk.size() && onDisk[i + 1] == '\n') {
      continue;  // the CR added before an LF
    }
    text += onDisk[i];
  }
  return text;
}

std::string_view markerAt(std::string_view text, size_t at) {
  for (std::string_view marker : kMarkers) {
    if (text.substr(at, marker.size()) == marker) {
      return marker;
    }
  }
  return {};
}

// Takes only 0-9 and upper-case A-F; nothing else is checked for.
int hexDigit(char c) {
  return c <= '9' ? c - '0' : c - 'A' + 10;
}

}  // namespace

std::vector<LogEntry> readLogEntries(std::string_view onDisk) {
  const std::string text = writtenText(onDisk);
  // The first entry has no marker and collects text that comes before one. It is dropped below if
  // it stayed empty, so an empty log gives no entries.
  std::vector<LogEntry> entries(1);
  for (size_t i = 0; i < text.size();) {
    const std::string_view marker = markerAt(text, i);
    if (marker.empty()) {
      entries.back().data += text[i++];
      continue;
    }
    entries.push_back({std::string(marker), {}});
    i += marker.size();
  }
  if (entries.front().data.empty()) {
    entries.erase(entries.begin());
  }
  return entries;
}

std::string receivedBytes(const std::vector<LogEntry>& entries) {
  std::string bytes;
  for (const LogEntry& entry : entries) {
    if (entry.marker == logmark::kReceiveRcvbuf || entry.marker == logmark::kReceiveRcvbuf2) {
      bytes += entry.data;
    }
  }
  return bytes;
}

std::vector<std::string> sentChunks(std::string_view trace) {
  std::vector<std::string> chunks;
  while (!trace.empty()) {
    // Without a final LF, find gives npos and the minimum makes the rest of the trace the last
    // line.
    const size_t end = std::min(trace.find('\n'), trace.size());
    const std::string_view line = trace.substr(0, end);
    trace.remove_prefix(std::min(end + 1, trace.size()));
    if (line.size() < 2 || line.substr(0, 2) != "S ") {
      continue;
    }
    std::string chunk;
    // Two digits make a byte: "4F" is 4 * 16 + 15 = 79, the letter O. An odd digit at the end is
    // ignored.
    for (size_t i = 2; i + 1 < line.size(); i += 2) {
      chunk += static_cast<char>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
    }
    chunks.push_back(chunk);
  }
  return chunks;
}

int firstChunkMissing(std::string_view text, const std::vector<std::string>& chunks) {
  size_t from = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const size_t at = text.find(chunks[i], from);
    if (at == std::string_view::npos) {
      return static_cast<int>(i);
    }
    // Searching on from behind the match makes equal chunks need separate occurrences: "." twice
    // in "a.b" is found at 1, then not from 2, so the result is 1.
    from = at + chunks[i].size();
  }
  return -1;
}

}  // namespace kvfaults
