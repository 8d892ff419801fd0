/*
 * Hands the window flags, the about box's template and its logic to kvui::QtDialog.
 */
#include "about_dlg.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : kvui::QtDialog(parent,
                     Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
                     res::aboutDialog(), m_logic) {}
