// The session held through logind: an inhibitor lock of mode "block" on
// shutdown and sleep, kept as long as its file descriptor is open.

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>

#include "platform/session_inhibitor.h"

namespace kv {

namespace {

constexpr char kWhat[] = "shutdown:sleep";
constexpr char kWho[] = "KVuploader";
constexpr char kMode[] = "block";
// A bus that does not answer must not hold up the update for long.
constexpr uint64_t kCallTimeoutUs = 5'000'000;

std::string busError(const char* step, int code, const sd_bus_error& error) {
  const char* text = error.message ? error.message : std::strerror(-code);
  return std::string(step) + ": " + text;
}

// A bus without logind on it: nothing there ends the session.
bool logindAbsent(const sd_bus_error& error) {
  return sd_bus_error_has_name(&error, "org.freedesktop.DBus.Error.ServiceUnknown") ||
         sd_bus_error_has_name(&error, "org.freedesktop.DBus.Error.NameHasNoOwner");
}

class LogindInhibitor final : public SessionInhibitor {
 public:
  ~LogindInhibitor() override { release(); }

  std::string hold(const std::string& why) override {
    release();
    sd_bus* bus = nullptr;
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
    sd_bus_message* reply = nullptr;
    std::string failure;
    int code = sd_bus_open_system(&bus);
    if (code >= 0) {
      sd_bus_set_method_call_timeout(bus, kCallTimeoutUs);
    }
    if (code < 0) {
      // No system bus (a container, a machine without systemd): no logind
      // that could end the session, so there is nothing to hold off.
    } else if ((code = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                          "org.freedesktop.login1.Manager", "Inhibit", &error,
                                          &reply, "ssss", kWhat, kWho, why.c_str(), kMode)) < 0) {
      if (!logindAbsent(error)) {
        failure = busError("logind refused the inhibitor lock", code, error);
      }
    } else {
      failure = keepDescriptor(reply);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return failure;
  }

  void release() override {
    if (m_lock >= 0) {
      ::close(m_lock);
      m_lock = -1;
    }
  }

 private:
  // The reply owns its descriptor; the lock lasts while a copy of it is open.
  std::string keepDescriptor(sd_bus_message* reply) {
    int descriptor = -1;
    const int code = sd_bus_message_read(reply, "h", &descriptor);
    if (code < 0) {
      sd_bus_error none{};
      return busError("logind's answer held no lock", code, none);
    }
    m_lock = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    return m_lock >= 0 ? std::string() : std::string("keeping the lock: ") + std::strerror(errno);
  }

  int m_lock = -1;
};

}  // namespace

std::unique_ptr<SessionInhibitor> makeSystemSessionInhibitor() {
  return std::make_unique<LogindInhibitor>();
}

}  // namespace kv
