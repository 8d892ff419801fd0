#pragma once
// The watch over a slot's port while it shows a result. The port is held
// open, so that a board taken out is seen the moment its port hangs up or
// goes, however soon the next is seated; a board asked once a second that
// stops answering has left too, for a fixture that keeps its port.

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "cli/station/station.h"

namespace kvcli {

// Where a port name or selector leads now: the device, its adapter's serial
// number and this plugging-in of it; empty when it leads nowhere. A board
// whose port leads elsewhere after its update (a new terminal, another
// adapter, the same adapter plugged in again) has left, even when it went
// and came back before the watch began.
std::string portPlace(const std::string& port);

class BoardWatch {
 public:
  explicit BoardWatch(std::string port, SlotNews news = {})
      : m_port(std::move(port)), m_news(std::move(news)) {}
  ~BoardWatch();  // ends the watch and waits for it: at most half a second
  BoardWatch(const BoardWatch&) = delete;
  BoardWatch& operator=(const BoardWatch&) = delete;

  // Holds the port and watches it on a thread of its own. `place`: where
  // the port led when the board's update started (portPlace()).
  void start(std::string place);
  // Asks the watch to end without waiting for it; busy() until it has let
  // go of the port.
  void stop();
  bool busy() const { return m_thread.joinable() && !m_done; }
  bool watching() const { return m_thread.joinable() && !m_stop; }
  // Whether the board has left since start(); the watch ends when it has.
  bool takeLeft() { return m_left.exchange(false); }
  // The board's answer to the latest question, once.
  std::optional<Probe> takeAnswer();
  // Whether the port has been held since start() without a break: what the
  // watch saw is all that happened to it.
  bool held() const { return m_held; }

 private:
  void run();
  void tell() const;

  std::string m_port;
  SlotNews m_news;
  std::string m_place;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_done{false};
  std::atomic<bool> m_left{false};
  std::atomic<bool> m_held{false};
  std::atomic<int> m_answer{-1};  // a Probe's number; -1: none new
};

}  // namespace kvcli
