// kvbench_gui --port PATH --image FILE --log FILE --out FILE
// One update through the progress window, started as the main window's Start
// starts it (the shared start, then the window until the worker has ended),
// with the message boxes answered by the hook. Every timer event that reaches
// the window's 100 ms timer is stamped on its way in; the spacings between
// them go to FILE, one per line, in milliseconds. Late or bunched ticks are
// what a blocked user-interface thread looks like.

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/qt/progres.h"
#include "app/qt/ui_support.h"
#include "engine/update_job.h"
#include "engine/update_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTickMs = 100;

// Sees every event of the user-interface thread before its receiver does.
class TickRecorder : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Timer) {
      auto* timer = qobject_cast<QTimer*>(watched);
      if (timer && timer->interval() == kTickMs) {
        m_ticks.push_back(Clock::now());
        m_timers.insert(timer);
      }
    }
    return false;
  }
  const std::vector<Clock::time_point>& ticks() const { return m_ticks; }
  // More than one would mean that some other timer was counted too.
  size_t timers() const { return m_timers.size(); }

 private:
  std::vector<Clock::time_point> m_ticks;
  std::set<const QTimer*> m_timers;
};

struct Args {
  std::string port, image, log, out;
};

bool parse(int argc, char** argv, Args& args) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    std::string* target = name == "--port"    ? &args.port
                          : name == "--image" ? &args.image
                          : name == "--log"   ? &args.log
                          : name == "--out"   ? &args.out
                                              : nullptr;
    if (!target) {
      return false;
    }
    *target = argv[i + 1];
  }
  return !args.port.empty() && !args.image.empty() && !args.log.empty() && !args.out.empty();
}

int fail(const std::string& why) {
  std::fprintf(stderr, "kvbench_gui: %s\n", why.c_str());
  return 1;
}

bool writeSpacings(const std::string& path, const std::vector<Clock::time_point>& ticks) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) {
    return false;
  }
  for (size_t i = 1; i < ticks.size(); ++i) {
    std::fprintf(out, "%.3f\n",
                 std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!parse(argc, argv, args)) {
    return fail("usage: kvbench_gui --port PATH --image FILE --log FILE --out FILE");
  }
  QApplication app(argc, argv);
  QString lastBox;
  kvui::setMessageBoxHook([&](const kvui::MessageBoxCall& call) {
    lastBox = call.text;
    return false;
  });
  const StartOutcome outcome = startUpdate({args.image, args.port, args.log}).start;
  if (outcome != StartOutcome::Ready) {
    return fail(std::string("the start failed: ") + startFailureMessage(outcome));
  }
  TickRecorder recorder;
  app.installEventFilter(&recorder);
  PROGRES progress;
  progress.DoModal();
  app.removeEventFilter(&recorder);
  if (g_uploadResult.load() != 1) {
    return fail("the update ended with result " + std::to_string(g_uploadResult.load()) + ": " +
                lastBox.toStdString());
  }
  if (recorder.timers() != 1) {
    return fail(std::to_string(recorder.timers()) + " timers of 100 ms ticked");
  }
  if (!writeSpacings(args.out, recorder.ticks())) {
    return fail("cannot write " + args.out);
  }
  return 0;
}
