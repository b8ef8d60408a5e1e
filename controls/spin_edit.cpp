/*
 * Joins a line edit and two arrow buttons into one number field whose only state is the edit's
 * text. Buttons and arrow keys go through step(), which reads value() and writes the new number
 * back as text. The resulting textChanged signal reports the value to assistive tools. An event
 * filter sees the edit's keys first, to turn Up and Down into steps and to hold back characters
 * the field does not take.
 */
#include "controls/spin_edit.h"

#include "platform/number_text.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cstdint>

namespace fractal {

namespace {

constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;
constexpr int kButtonWidth = 15;

QToolButton* arrowButton(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // A click on an arrow leaves the keyboard focus in the edit.
    button->setFocusPolicy(Qt::NoFocus);
    // A held button sends clicked repeatedly, first after the delay and then at each interval, and
    // every one is a step.
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kRepeatDelayMs);
    button->setAutoRepeatInterval(kRepeatIntervalMs);
    return button;
}

// Editing keys (Delete among them) and chords arrive as control characters, which pass.
bool acceptsCharacter(uint c) {
    // Backspace (0x08) and Tab (0x09) pass here, while carriage return and line feed are refused.
    const bool control = (c < 0x20 || c == 0x7f) && c != U'\r' && c != U'\n';
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == decimalSeparator() || control;
}

bool acceptsText(const QString& typed) {
    // Whole code points, so that a character made of two UTF-16 units is judged as one.
    const QList<uint> characters = typed.toUcs4();
    return std::all_of(characters.begin(), characters.end(), acceptsCharacter);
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
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        QAccessibleValueChangeEvent changed(this, value());
        QAccessible::updateAccessibility(&changed);
    });
}

int SpinEdit::value() const {
    // Text that does not parse counts as 0, so a step up from it gives 1.
    return strToInt(edit_->text().toStdU16String()).value_or(0);
}

void SpinEdit::step(int delta) {
    // Wraps like the 32-bit register it stands for.
    const auto next = static_cast<std::uint32_t>(value()) + static_cast<std::uint32_t>(delta);
    // Unsigned addition is defined on overflow, signed is not: 2147483647 + 1 becomes 0x80000000,
    // written as -2147483648. A delta of -1 is added as 0xffffffff, which subtracts 1.
    edit_->setText(QString::number(static_cast<std::int32_t>(next)));
}

bool SpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // A screen reader hears the spin button, not the line edit that is one of its parts.
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        // Not consumed, so the edit still handles the focus itself.
        return false;
    }
    QString typed;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            step(key->key() == Qt::Key_Up ? 1 : -1);
            // Consumed, so the edit does not act on the arrow as well.
            return true;
        }
        // With Ctrl held the text stays empty, which lets shortcuts through.
        if (!(key->modifiers() & Qt::ControlModifier))
            typed = key->text();
    } else if (event->type() == QEvent::InputMethod) {
        typed = static_cast<QInputMethodEvent*>(event)->commitString(); // composed characters
    }
    // Empty text is accepted, so events that type nothing reach the edit untouched.
    if (acceptsText(typed))
        return false;
    QApplication::beep();
    return true;
}

void SpinEdit::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    edit_->setGeometry(0, 0, width() - kButtonWidth, height());
    up_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, half);
    // The lower button takes the odd pixel: a height of 21 splits into 10 and 11.
    down_->setGeometry(width() - kButtonWidth, half, kButtonWidth, height() - half);
}

} // namespace fractal
