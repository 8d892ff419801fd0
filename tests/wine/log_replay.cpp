// log_replay: one whole update against a scripted device in virtual time,
// leaving its log behind. Built natively and for Windows, the two logs must be
// the same bytes: the Windows C runtime must neither translate line ends nor
// lose the odd bytes a device sends.
//
// Usage: log_replay LOG   (the image is written next to it as LOG.mot)
// Prints the worker's result and the virtual time spent.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/update_job.h"
#include "engine/update_session.h"
#include "testkit/scripted_port.h"
#include "testkit/virtual_clock.h"

namespace {

using namespace std::chrono_literals;

// A small image; one line ends in CR LF, as images made on Windows do.
constexpr char kImage[] =
    "S00C00006B762D7265706C617958\n"
    "S11300004B5675706C6F616465724B5675706C6F8E\r\n"
    "S1130010616465724B5675706C6F616465724B56A2\n"
    "S113002075706C6F616465724B5675706C6F61644A\n"
    "S113003065724B5675706C6F616465724B56757062\n"
    "S5030004F8\n"
    "S9030000FC\n";

// The device's side of the exchange, keyed by how many image lines it has seen.
class ReplayDevice {
 public:
  void operator()(const std::string& written, kvtest::ScriptedPort& port) {
    if (written == "at\r" || written == "!!reset\r") {
      port.arrive("OK\r\n", 30ms);
    } else if (written == "!!download2cf\r") {
      port.arrive("UPDATE READY\r\n", 5ms);
    } else {
      answerLine(++m_sends, port);
    }
  }

 private:
  static void answerLine(int send, kvtest::ScriptedPort& port) {
    switch (send) {
      case 2:  // the first data line starts a sector
        port.arrive("Sect Erase\r\n", 3ms);
        port.arrive("Sect Write\r\n.", 150ms);
        break;
      case 3:  // line noise and no '.': the line goes out again after the silence
        port.arrive("\xB1\x7F\rno ack\n", 2ms);
        break;
      case 5:  // the '.' split from the CR LF that trails it
        port.arrive(".", 1ms);
        port.arrive("\r\n", 2ms);
        break;
      case 8:  // the closing record: its '.' and the verdict in two pieces
        port.arrive(".\r\nDOWNLOAD SUC", 1ms);
        port.arrive("CESS\r\n", 700ms);
        break;
      default:
        port.arrive(".", 1ms);
        break;
    }
  }

  int m_sends = 0;
};

bool writeImage(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << kImage;
  return static_cast<bool>(out.flush());
}

// What finishUpdate does, except that the log stays after the success.
void release() {
  kv::closeWorker(g_hUploadThread);
  g_hUploadThread = nullptr;
  g_job.ClosePort();
  g_job.m_logFile.close();
  g_job.m_motFile.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: log_replay LOG\n", stderr);
    return 2;
  }
  const std::string logPath = argv[1];
  const std::string imagePath = logPath + ".mot";
  if (!writeImage(imagePath)) {
    std::fprintf(stderr, "cannot write %s\n", imagePath.c_str());
    return 2;
  }
  kvtest::ScopedVirtualClock clock;
  ReplayDevice device;
  SetPortOpener([&](const std::string&) {
    auto port = std::make_unique<kvtest::ScriptedPort>(*clock);
    port->setResponder(std::ref(device));
    kv::PortOpenResult result;
    result.port = std::move(port);
    return result;
  });
  const StartOutcome outcome = startUpdate({imagePath, std::string("COM1"), logPath}).start;
  if (outcome != StartOutcome::Ready || !startUploadWorker()) {
    std::fprintf(stderr, "the scripted update did not start (%d)\n", static_cast<int>(outcome));
    return 1;
  }
  // Only the worker moves the virtual clock; this thread waits in real time.
  while (!uploadWorkerEnded()) {
    std::this_thread::sleep_for(1ms);
  }
  release();
  SetPortOpener({});
  std::remove(imagePath.c_str());
  std::printf("result %d after %lld ms\n", g_uploadResult.load(),
              static_cast<long long>(clock->elapsedMs().count()));
  return g_uploadResult.load() == 1 ? 0 : 1;
}
