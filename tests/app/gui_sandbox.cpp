#include "gui_sandbox.h"

#include <QFile>

#include "update_job.h"

namespace kvtest {

GuiSandbox::GuiSandbox() {
  g_job.m_strLogPath = logPath().toStdString();
  g_job.m_strMotPath.clear();
  g_job.m_bMotChosen = false;
  kvui::setOpenFileHook([this](QWidget* owner, const QString& filter) {
    ++m_openDialogs;
    m_openFilter = filter;
    m_openOwner = owner;
    return m_openAnswer;
  });
  kvui::setMessageBoxHook([this](const kvui::MessageBoxCall& call) {
    m_messages.push_back(call);
    if (m_onMessage) {
      m_onMessage(call);
    }
  });
}

GuiSandbox::~GuiSandbox() {
  kvui::setOpenFileHook({});
  kvui::setMessageBoxHook({});
  g_job.m_logFile.close();
  g_job.m_motFile.close();
  g_job.m_strLogPath = kDefaultLogName;
}

QString GuiSandbox::writeImage(int lines, const QString& name) const {
  const QString path = m_dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return {};
  }
  // Data records of 16 bytes and a closing S9, checksums right, so that a
  // device that checks them (the simulator) accepts the image.
  for (int i = 0; i < lines; ++i) {
    const bool last = i == lines - 1;
    QByteArray record(3, '\0');
    record[0] = char(last ? 3 : 3 + 16);
    record[1] = char((i * 16) >> 8);
    record[2] = char(i * 16);
    if (last) {
      record[1] = record[2] = 0;
    } else {
      for (int b = 0; b < 16; ++b) {
        record.append(char(i + b));
      }
    }
    unsigned sum = 0;
    for (char byte : record) {
      sum += uchar(byte);
    }
    record.append(char(~sum));
    file.write((last ? "S9" : "S1") + record.toHex().toUpper() + "\r\n");
  }
  return path;
}

QString GuiSandbox::logPath() const {
  return m_dir.filePath(QStringLiteral("KVuploader_Log.txt"));
}

bool GuiSandbox::logExists() const {
  return QFile::exists(logPath());
}

QByteArray GuiSandbox::logBytes() const {
  QFile file(logPath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace kvtest
