#include "app/qt/session_inhibitor_qt.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

namespace kvui {

namespace {

// A bus that does not answer must not hold up the update for long.
constexpr int kCallTimeoutMs = 5000;

// The lock lasts while the descriptor logind gave is open. Asked for from
// the start's worker thread, which Qt's bus calls allow.
class QtLogindInhibitor final : public kv::SessionInhibitor {
 public:
  std::string hold(const std::string& why) override {
    release();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
      return {};  // no system bus, so no logind that could end the session
    }
    QDBusMessage inhibit = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("shutdown:sleep") << QStringLiteral("KVuploader")
            << QString::fromStdString(why) << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        bus.call(inhibit, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid() && reply.error().type() == QDBusError::ServiceUnknown) {
      return {};  // a bus without logind on it
    }
    if (!reply.isValid()) {
      return "logind refused the inhibitor lock: " + reply.error().message().toStdString();
    }
    m_lock = reply.value();
    return {};
  }

  void release() override { m_lock = QDBusUnixFileDescriptor(); }

 private:
  QDBusUnixFileDescriptor m_lock;
};

}  // namespace

std::unique_ptr<kv::SessionInhibitor> makeQtSessionInhibitor() {
  return std::make_unique<QtLogindInhibitor>();
}

}  // namespace kvui
