#pragma once
// What the device says, recognised without any I/O: the bytes of each read go
// in, the events they make come out in order, one at a time, so that the
// caller can pause or log at exactly the point where a token was found. The
// reply collected so far (chkbuf) is what every token test reads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/reply_buffer.h"

// Decided once, where a command enters the exchange.
enum class ExchangeKind {
  Attention,    // "at\r": the whole reply is searched for "OK\r\n" after every read
  Reply,        // every other command and every image line
  VerdictWait,  // after the last image line: nothing sent, the device's verdict awaited
};

enum class ReplyEvent {
  Ack,              // '.': one image line acknowledged; the reply is complete
  AttentionOk,      // "OK\r\n" answered "at\r"
  Ok,               // a line end after "OK": the reply is complete
  Ready,            // a line end after "UPDATE READY": complete after the ready pause
  Erase,            // a line end after "Sect Erase": a sector erase has begun
  Write,            // a line end after "Sect Write" while erasing: complete after the write pause
  SumError,         // "SUM ERROR": ends the exchange
  Error,            // "ERROR": ends the exchange
  DownloadError,    // "DOWNLOAD ERROR": the device's verdict, the image is refused
  DownloadSuccess,  // "DOWNLOAD SUCCESS" at a line end in the verdict wait
  Other,            // a line end with none of the tokens that matter here
};

class ReplyScanner {
 public:
  enum class State { Waiting, Complete, Erasing };

  explicit ReplyScanner(ExchangeKind kind) : m_kind(kind) { m_reply.clear(); }

  // The bytes of one read. Bytes of an earlier read not scanned yet are dropped.
  void feed(const uint8_t* bytes, size_t count);
  // The next event of the bytes fed; none once they are all scanned.
  std::optional<ReplyEvent> next();

  // The reply as the token tests see it, zero-terminated.
  const char* text() const { return m_reply.text(); }
  State state() const { return m_state; }
  // The bytes of the read that followed the byte completing the reply: the
  // device may have sent its verdict on the image right behind the last '.'.
  const std::string& rest() const { return m_rest; }

 private:
  std::optional<ReplyEvent> nextAttention();
  std::optional<ReplyEvent> lineEnd();
  std::optional<ReplyEvent> verdictLineEnd();
  std::optional<ReplyEvent> errorAfterLineEnd();
  void complete();

  const ExchangeKind m_kind;
  ReplyBuffer m_reply;
  State m_state = State::Waiting;
  std::string m_read;  // the bytes of the latest read
  size_t m_at = 0;     // the next byte of m_read to scan
  // What a line end leaves to do on the next call, after its event has been
  // taken: the caller logs the text as it was when the token was found.
  bool m_skipPending = false;
  bool m_errorTestPending = false;
  std::string m_rest;
};
