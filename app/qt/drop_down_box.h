#pragma once
// A drop-down list that says when it is about to open, so that what it lists
// can be read again at that moment.

#include <QComboBox>

namespace kvui {

class DropDownBox : public QComboBox {
  Q_OBJECT

 public:
  using QComboBox::QComboBox;

  void showPopup() override {
    emit aboutToShowPopup();
    QComboBox::showPopup();
  }

 signals:
  void aboutToShowPopup();
};

}  // namespace kvui
