#pragma once

#include <QGroupBox>

namespace fractal {

// A group box drawn the classic way: an etched frame whose top edge runs through the middle of
// the caption, the caption cut out of it. The items inside are placed by their owner.
class GroupBox : public QGroupBox {
  public:
    GroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace fractal
