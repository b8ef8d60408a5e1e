/*
 * Builds an integer field from a line edit and two arrow buttons. The text of the line edit is the
 * only stored value: value parses it and step writes the changed number back, for the buttons and
 * for the Up and Down keys alike. An event filter sees the line edit's keys first and refuses
 * characters that have no place in a number.
 */
#include "spin_edit.h"

#include "number_text.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdint>

namespace fractal {

namespace {

constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;
constexpr int kButtonWidth = 15;

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kRepeatDelayMs);
    button->setAutoRepeatInterval(kRepeatIntervalMs);
    return button;
}

// Carriage return and line feed are the control characters refused, so Enter beeps.
bool acceptsCharacter(QChar c) {
    const bool control = c.unicode() < 0x20 && c != u'\r' && c != u'\n';
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == decimalSeparator() || control;
}

} // namespace

SpinEdit::SpinEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), up_(arrowButton(this, Qt::UpArrow)),
      down_(arrowButton(this, Qt::DownArrow)) {
    setFocusProxy(edit_);
    setFocusPolicy(edit_->focusPolicy());
    edit_->installEventFilter(this);
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

// Text that strToInt cannot read counts as 0, so a step up from it gives 1.
int SpinEdit::value() const {
    return strToInt(edit_->text()).value_or(0);
}

// The sum is unsigned because signed overflow is undefined: 2147483647 plus 1 gives -2147483648,
// and a delta of -1 becomes 0xFFFFFFFF, which takes 1 away.
void SpinEdit::step(int delta) {
    // Wraps like the 32-bit register it stands for.
    const auto next = static_cast<std::uint32_t>(value()) + static_cast<std::uint32_t>(delta);
    edit_->setText(QString::number(static_cast<std::int32_t>(next)));
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
        step(key->key() == Qt::Key_Up ? 1 : -1);
        return true;
    }
    // Control chords (copy, paste, undo...) are control characters, which pass.
    const QString typed = key->text();
    const bool chord = key->modifiers() & Qt::ControlModifier;
    // Keys without text, such as Left or Home, skip this test and reach the line edit.
    if (!chord && typed.size() == 1 && !acceptsCharacter(typed[0])) {
        QApplication::beep();
        return true;
    }
    return false;
}

void SpinEdit::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    edit_->setGeometry(0, 0, width() - kButtonWidth, height());
    up_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, half);
    // The lower button takes the odd pixel: a height of 25 splits into 12 and 13.
    down_->setGeometry(width() - kButtonWidth, half, kButtonWidth, height() - half);
}

} // namespace fractal
