#include "about_dlg.h"

#include <QPushButton>

#include "dialog_builder.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  const kvui::DialogControls controls = kvui::buildDialog(*this, res::aboutDialog());
  connect(controls.get<QPushButton>(res::kIdOk), &QPushButton::clicked, this, &QDialog::accept);
}
