#pragma once
// Sends a record's lines to the database from where the last pass stopped:
// in batches, each one statement that stores its lines or none of them, the
// position moved on after each. A batch refused for what one of its lines
// holds is sent again line by line, so that only that line is skipped.

#include <string>

#include "recorddb/forward_position.h"
#include "recorddb/pg_session.h"
#include "recorddb/record_db.h"

namespace kv::recorddb {

class RecordSender {
 public:
  RecordSender(std::string conninfo, std::string record);
  // `fromStart`: every line again, the database telling which it has.
  ForwardResult pass(Clock::time_point deadline, bool fromStart);

 private:
  struct Batch;
  bool ready(ForwardResult& result, Clock::time_point deadline);
  Outcome send(Batch& batch, ForwardResult& result, Clock::time_point deadline);
  Outcome sendEach(Batch& batch, ForwardResult& result, Clock::time_point deadline);
  void keep(const ForwardPosition& position, ForwardResult& result);

  std::string m_conninfo;
  std::string m_record;
  std::string m_server;
  PgSession m_session;
  ForwardPosition m_kept;
  bool m_tablesChecked = false;
  bool m_positionWarned = false;
};

}  // namespace kv::recorddb
