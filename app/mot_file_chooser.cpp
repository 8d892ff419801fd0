/*
 * Runs the modal open dialog and stores the path the user confirms.
 */
#include "mot_file_chooser.h"

#include "toolkit.h"

void CMotFileChooser::Choose(bool* chosen) {
  *chosen = false;
  if (const auto path = kvui::chooseFileToOpen(m_owner, kFilter, m_folder)) {
    *chosen = true;
    m_strPathName = *path;
  }
}
