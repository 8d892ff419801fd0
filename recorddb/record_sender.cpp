/*
 * Moves record lines into the database and keeps track of how far it got. pass() loads the saved
 * position, reads batches, has ready() connect and check the tables, and hands each batch to
 * send(), which falls back to sendEach() when the content is refused. Both call keep() only after
 * lines are stored or given up, so an interruption in between means sending lines again rather
 * than skipping them; the insert passes over ids it already has. The session and its tables check
 * outlive a pass.
 */
#include "recorddb/record_sender.h"

#include <cstdlib>
#include <vector>

#include "recorddb/forward_position.h"
#include "recorddb/record_lines.h"
#include "recorddb/record_tables.h"
#include "texts/record_db.h"

namespace kv::recorddb {

namespace {

// Big enough that a statement's round trip is a small part of its time,
// small enough that a batch refused whole is soon sent again line by line.
constexpr size_t kBatchLines = 500;

// The lines waiting from `from`, and the oldest one's time. Counted again
// at every try while the server is away: only the first is parsed.
Backlog backlogFrom(const std::string& record, const ForwardPosition& from) {
  Backlog backlog;
  RecordLines lines(record, from);
  RecordLine line;
  while (lines.next(line)) {
    // The count is 0 only at the first line, whose time is taken before parsing goes off. If that
    // line is damaged, since stays empty.
    if (backlog.lines++ == 0) {
      backlog.since = line.time;
      lines.setParsing(false);
    }
  }
  return backlog;
}

}  // namespace

struct RecordSender::Batch {
  std::vector<RecordLine> lines;
};

// serverName() must read the member, as the parameter has been moved from by then; this relies on
// m_conninfo being declared before m_server.
RecordSender::RecordSender(std::string conninfo, std::string record)
    : m_conninfo(std::move(conninfo)),
      m_record(std::move(record)),
      m_server(serverName(m_conninfo)) {}

bool RecordSender::ready(ForwardResult& result, Clock::time_point deadline) {
  if (!m_session.connected()) {
    // A new connection may meet a database that has changed, so the tables check is due again.
    m_tablesChecked = false;
    if (std::string why = m_session.connect(m_conninfo, deadline); !why.empty()) {
      result.error = texts::recorddb::cannotReach(m_server, masked(why, m_conninfo));
      return false;
    }
  }
  if (!m_tablesChecked) {
    const SchemaCheck check = ensureTables(m_session, deadline);
    if (check.outcome != Outcome::Done) {
      result.error =
          check.newerVersion > 0
              ? texts::recorddb::newerSchema(m_server, check.newerVersion, kSchemaVersion)
              : texts::recorddb::cannotReach(m_server, masked(check.error, m_conninfo));
      return false;
    }
    m_tablesChecked = true;
  }
  return true;
}

void RecordSender::keep(const ForwardPosition& position, ForwardResult& result) {
  // This moves even when saving fails, so the pass still counts its backlog from what was really
  // handled. The warning is given once per sender, not once per batch.
  m_kept = position;
  std::string error;
  if (!savePosition(m_record, position, error) && !m_positionWarned) {
    result.problems.push_back(texts::recorddb::positionNotKept(positionPath(m_record), error));
    m_positionWarned = true;
  }
}

// One statement for the whole batch.
Outcome RecordSender::send(Batch& batch, ForwardResult& result, Clock::time_point deadline) {
  std::string array = "[";
  size_t sendable = 0;
  for (const RecordLine& line : batch.lines) {
    if (!line.damaged) {
      array += (sendable++ == 0 ? "" : ",") + line.json;
    }
  }
  array += "]";
  if (sendable > 0) {
    const Answer answer = m_session.exec(kInsertLines, {array}, deadline);
    if (answer.outcome == Outcome::ContentRefused) {
      // The refused statement stored nothing and nothing has been counted yet, so the whole batch
      // can be sent again without counting a line twice.
      return sendEach(batch, result, deadline);
    }
    if (answer.outcome != Outcome::Done || answer.rows.empty()) {
      result.error = texts::recorddb::cannotReach(m_server, masked(answer.error, m_conninfo));
      return answer.outcome;
    }
    const size_t stored = std::strtoul(answer.rows[0][0].c_str(), nullptr, 10);
    result.sent += stored;
    // The statement returns only the number of new rows. With 500 lines, 2 of them damaged,
    // sendable is 498; if 490 were stored, 8 were already there.
    result.alreadyThere += sendable - stored;
  }
  for (const RecordLine& line : batch.lines) {
    if (line.damaged) {
      result.problems.push_back(texts::recorddb::lineDamaged(m_record, line.after.lines));
    }
  }
  // back() needs a batch with at least one line, which pass() ensures. A batch of damaged lines
  // alone also moves the position, or it would be read again at each pass.
  keep(batch.lines.back().after, result);
  return Outcome::Done;
}

// Line by line, to skip the one the server refuses for what it holds.
Outcome RecordSender::sendEach(Batch& batch, ForwardResult& result, Clock::time_point deadline) {
  for (const RecordLine& line : batch.lines) {
    if (line.damaged) {
      result.problems.push_back(texts::recorddb::lineDamaged(m_record, line.after.lines));
    } else {
      const Answer answer = m_session.exec(kInsertLines, {"[" + line.json + "]"}, deadline);
      if (answer.outcome == Outcome::ContentRefused) {
        result.problems.push_back(texts::recorddb::lineRefused(m_record, line.after.lines,
                                                               masked(answer.error, m_conninfo)));
      } else if (answer.outcome != Outcome::Done || answer.rows.empty()) {
        result.error = texts::recorddb::cannotReach(m_server, masked(answer.error, m_conninfo));
        return answer.outcome;
      } else {
        const bool stored = answer.rows[0][0] == "1";
        ++(stored ? result.sent : result.alreadyThere);
      }
    }
    // Kept after each line: if the connection goes at the 301st, the first 300 are not sent again.
    keep(line.after, result);
  }
  return Outcome::Done;
}

ForwardResult RecordSender::pass(Clock::time_point deadline, bool fromStart) {
  ForwardResult result;
  m_kept = fromStart ? ForwardPosition{} : loadPosition(m_record);
  RecordLines lines(m_record, m_kept);
  bool more = true;
  while (more && Clock::now() < deadline) {
    Batch batch;
    RecordLine line;
    // The size is tested first, since a line read when the batch is already full would be dropped.
    while (batch.lines.size() < kBatchLines && (more = lines.next(line))) {
      batch.lines.push_back(std::move(line));
    }
    if (batch.lines.empty()) {
      break;
    }
    if (!ready(result, deadline) || send(batch, result, deadline) != Outcome::Done) {
      // The next pass then connects and checks the tables afresh instead of using a session in an
      // unknown state.
      m_session.close();
      break;
    }
  }
  // Counted from what was stored or skipped, line by line.
  result.left = backlogFrom(m_record, m_kept);
  // A pass can stop at the deadline between batches without an error; the lines left then show
  // that it is unfinished.
  result.finished = result.left.lines == 0 && result.error.empty();
  return result;
}

ForwardResult forwardRecord(const std::string& conninfo, const std::string& record,
                            Clock::time_point deadline, bool fromStart) {
  RecordSender sender(conninfo, record);
  return sender.pass(deadline, fromStart);
}

}  // namespace kv::recorddb
