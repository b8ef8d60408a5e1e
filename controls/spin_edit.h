#pragma once

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace fractal {

// An integer field without bounds. The buttons and the arrow keys add or subtract 1, wrapping
// at the ends of 32 bits; typing takes digits, signs, the decimal separator and control keys
// but Enter, and beeps at anything else. Pasted text is not filtered and the text stays as
// typed: value() reads it when asked.
class SpinEdit : public QWidget {
  public:
    explicit SpinEdit(QWidget* parent);

    QString text() const { return edit_->text(); }
    void setText(const QString& text) { edit_->setText(text); }
    int value() const; // 0 when the text is not an integer
    void step(int delta);

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace fractal
