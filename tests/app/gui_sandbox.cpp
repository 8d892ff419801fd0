/*
 * Diverts what the program under test shares with its surroundings (environment variables, device
 * sources, the global g_job and the kvui hooks) into one temporary folder and into this object.
 * The hooks read the public fields when they are called, so a test sets its answers before it
 * triggers the action and reads the recordings afterwards. The destructor puts the old environment
 * values back but clears the hooks instead of restoring earlier ones, so two sandboxes must not
 * overlap.
 */
#include "tests/app/gui_sandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "engine/update_job.h"
#include "platform/serial_devices.h"
#include "testkit/test_image.h"

namespace kvtest {

namespace {

// The destructor restores just the names listed here and KVUPLOADER_PORTS, so a further variable
// set in the constructor needs an entry too.
constexpr const char* kUserFolders[] = {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"};

}  // namespace

GuiSandbox::GuiSandbox() {
  // Nothing of a test may land in the real user's folders.
  for (const char* name : kUserFolders) {
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; the destructor tells them apart with isNull().
    m_oldEnvironment.emplace_back(name, qgetenv(name));
  }
  qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toLocal8Bit());
  qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
  m_oldPorts = qgetenv("KVUPLOADER_PORTS");
  QDir(m_dir.path()).mkpath(QStringLiteral("ports"));
  qputenv("KVUPLOADER_PORTS", m_dir.filePath(QStringLiteral("ports")).toLocal8Bit());
  const std::string none = m_dir.filePath(QStringLiteral("no-sysfs")).toStdString();
  kv::setDeviceSources({none, none, none});
  g_job.m_strLogPath = logPath().toStdString();
  g_job.m_strMotPath.clear();
  g_job.m_bMotChosen = false;
  kvui::setSettingsFile(m_dir.filePath(QStringLiteral("config/kvuploader.conf")));
  kvui::setOpenFileHook([this](QWidget* owner, const QString& filter, const QString& folder) {
    ++m_openDialogs;
    m_openFilter = filter;
    m_openOwner = owner;
    m_openFolder = folder;
    return m_openAnswer;
  });
  kvui::setMessageBoxHook([this](const kvui::MessageBoxCall& call) {
    m_messages.push_back(call);
    if (m_onMessage) {
      m_onMessage(call);
    }
    // Only a box that carries a log uses up a press: with m_showLogPresses at 1, the first such
    // box answers true and the next one false.
    if (call.log.isEmpty() || m_showLogPresses == 0) {
      return false;
    }
    --m_showLogPresses;
    return true;
  });
  kvui::setQuestionHook([this](const kvui::MessageBoxCall& call) {
    m_messages.push_back(call);
    return m_questionAnswer;
  });
  kvui::setShowFileHook([this](const QString& path) {
    m_shownFiles.push_back(path);
    return m_viewerOpens;
  });
}

GuiSandbox::~GuiSandbox() {
  kv::setDeviceSources({});
  if (m_oldPorts.isNull()) {
    qunsetenv("KVUPLOADER_PORTS");
  } else {
    qputenv("KVUPLOADER_PORTS", m_oldPorts);
  }
  kvui::setOpenFileHook({});
  kvui::setMessageBoxHook({});
  kvui::setQuestionHook({});
  kvui::setShowFileHook({});
  kvui::setSettingsFile({});
  for (const auto& [name, value] : m_oldEnvironment) {
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  // Members are destroyed after this body, so g_job's files are closed before m_dir deletes the
  // folder they may lie in.
  g_job.m_logFile.close();
  g_job.m_motFile.close();
  g_job.m_strLogPath = kDefaultLogName;
}

QString GuiSandbox::writeImage(int lines, const QString& name) const {
  // Data records of 16 bytes and a closing S9, so that a device that checks
  // them (the simulator) accepts the image.
  TestImage image;
  image.dataType = 1;
  // The closing S9 counts as a line: 400 lines are 399 data records and the end record.
  image.records = lines - 1;
  image.recordBytes = 16;
  image.lineEnd = "\r\n";
  image.byte = [](int record, size_t index) { return static_cast<uint8_t>(record + index); };
  const QString path = m_dir.filePath(name);
  return kvtest::writeImage(path.toStdString(), image) ? path : QString();
}

QString GuiSandbox::writeFile(const QString& name, const QByteArray& bytes) const {
  const QString path = m_dir.filePath(name);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

QString GuiSandbox::logPath() const {
  return m_dir.filePath(QStringLiteral("KVuploader_Log.txt"));
}

void GuiSandbox::addPort(int n, const QString& target) const {
  // link does not replace an existing entry, so a port that is to lead elsewhere needs removePort
  // first.
  QFile::link(target, m_dir.filePath(QStringLiteral("ports/COM%1").arg(n)));
}

QString GuiSandbox::userLogFolder() const {
  return m_dir.filePath(QStringLiteral("state/kvuploader"));
}

void GuiSandbox::removePort(int n) const {
  QFile::remove(m_dir.filePath(QStringLiteral("ports/COM%1").arg(n)));
}

QString GuiSandbox::pathOf(const QString& name) const {
  return m_dir.filePath(name);
}

bool GuiSandbox::logExists() const {
  return QFile::exists(logPath());
}

std::vector<QJsonObject> GuiSandbox::recordLines() const {
  QFile file(userLogFolder() + QStringLiteral("/updates.jsonl"));
  std::vector<QJsonObject> lines;
  if (file.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : file.readAll().split('\n')) {
      // The newline after the last record leaves an empty piece behind, which would otherwise
      // count as a record.
      if (!line.isEmpty()) {
        lines.push_back(QJsonDocument::fromJson(line).object());
      }
    }
  }
  return lines;
}

QByteArray GuiSandbox::logBytes() const {
  QFile file(logPath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace kvtest
