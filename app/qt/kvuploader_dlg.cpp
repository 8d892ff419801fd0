/*
 * Builds the main window from its template and keeps its port list.
 */
#include "app/qt/kvuploader_dlg.h"

#include <QComboBox>

CKVuploaderDlg::CKVuploaderDlg(QWidget* parent)
    : kvui::QtDialog(parent, res::mainDialog(), m_logic) {
  m_comboComPort = controls().get<QComboBox>(IDC_COMBO_COMPORT);
}
