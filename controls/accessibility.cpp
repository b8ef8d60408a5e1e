#include "controls/accessibility.h"

#include "controls/image_control.h"
#include "controls/spin_edit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>

#include <climits>

namespace fractal {

namespace {

// One spin button: its line edit and arrow buttons are its parts, not children of their own.
class SpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SpinEditAccessible(SpinEdit* spin)
        : QAccessibleWidget(spin, QAccessible::SpinBox), spin_(spin) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = true;
        state.focused = spin_->lineEdit()->hasFocus();
        state.editable = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? spin_->text() : QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return spin_->value(); }
    void setCurrentValue(const QVariant& value) override {
        spin_->setText(QString::number(value.toInt()));
    }
    QVariant maximumValue() const override { return INT_MAX; }
    QVariant minimumValue() const override { return INT_MIN; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    SpinEdit* spin_;
};

// Without Q_OBJECT our widgets are known to Qt by their base class's name. A plain top-level
// widget is the window, which Qt would call a filler; a sunken panel is a bevel round a group of
// controls, named by it, which Qt would call an unnamed frame. The note over the picture, the
// label named "note", is an alert, which a screen reader speaks as it appears.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String("QFrame")) {
        auto* frame = static_cast<QFrame*>(object);
        if (frame->frameShape() == QFrame::Panel && frame->frameShadow() == QFrame::Sunken)
            return new QAccessibleWidget(frame, QAccessible::Grouping);
        return nullptr;
    }
    if (className == QLatin1String("QLabel") && object->objectName() == QLatin1String("note"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    if (className != QLatin1String("QWidget"))
        return nullptr;
    if (auto* widget = static_cast<QWidget*>(object); widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (auto* spin = dynamic_cast<SpinEdit*>(object))
        return new SpinEditAccessible(spin);
    if (auto* image = dynamic_cast<ImageControl*>(object))
        return new QAccessibleWidget(image, QAccessible::Graphic);
    return nullptr;
}

} // namespace

void installAccessibility() {
    QAccessible::installFactory(factory);
}

} // namespace fractal
