/*
 * Runs the modal open dialog and keeps the confirmed path for the caller.
 */
#include "app/logic/mot_file_chooser.h"

#include "app/logic/toolkit.h"

void CMotFileChooser::Choose(bool* chosen) {
  *chosen = false;
  if (const auto path = kvui::chooseFileToOpen(m_owner, kFilter, m_folder)) {
    *chosen = true;
    m_strPathName = *path;
  }
}
