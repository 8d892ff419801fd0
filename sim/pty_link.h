#pragma once
// The simulator's end of the line: a pseudo-terminal whose slave side the
// uploader opens like a serial port.

#include <cstddef>
#include <string>

namespace kv::sim {

class PtyLink {
 public:
  PtyLink() = default;
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  // Opens the pair, raw, master non-blocking. False with `error` set on failure.
  bool open(std::string& error);
  // A symlink `path` -> slave; an existing symlink there is replaced, anything
  // else is left alone and reported. Removed again by the destructor.
  bool makeLink(const std::string& path, std::string& error);
  // Closes both ends: the uploader sees the line drop.
  void hangUp();

  int master() const { return m_master; }
  // Readable when a client opened or closed the slave; then call onClientEvents().
  int clientWatch() const { return m_watch; }
  void onClientEvents();
  // Whether a client has the slave open now (true when we cannot tell).
  bool hasClient();
  const std::string& slavePath() const { return m_slavePath; }
  // True while bytes we sent wait for the uploader to read them.
  bool hasUnread() const;

 private:
  void removeLink();

  int m_master = -1;
  // Held open by us so that the uploader closing its port between sessions
  // never leaves the master without a slave, which would hang up the line.
  int m_slave = -1;
  std::string m_slavePath;
  std::string m_link;
  // Our own open slave keeps the terminal alive between sessions, and with it
  // what a real port would lose at close: a client's exclusive claim
  // (TIOCEXCL), which would lock out the next session of anyone but root, and
  // the bytes it left unread. So we count the clients' opens and closes, and
  // clear both when the last one has closed.
  int m_watch = -1;
  int m_clients = 0;
};

}  // namespace kv::sim
