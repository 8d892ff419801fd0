#include "mot_file_chooser.h"

#include "ui_support.h"

void CMotFileChooser::Choose(bool* chosen) {
  *chosen = false;
  if (const auto path = kvui::chooseFileToOpen(m_owner, QString::fromUtf8(kFilter))) {
    *chosen = true;
    m_strPathName = *path;
  }
}
