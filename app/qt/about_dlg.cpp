/*
 * Builds the about box from its template, with a plain DialogHandler behind it.
 */
#include "app/qt/about_dlg.h"

CAboutDlg::CAboutDlg(QWidget* parent) : kvui::QtDialog(parent, res::aboutDialog(), m_logic) {}
