// The form description: every component with its place, size, caption and font.
#include "ui/frac.h"

#include "controls/fonts.h"
#include "controls/group_box.h"
#include "controls/image_control.h"
#include "controls/progress_bar.h"
#include "controls/save_picture_dialog.h"
#include "controls/spin_edit.h"
#include "engine/view.h"
#include "platform/number_text.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace fractal;

namespace {

// The design's fonts, heights in pixels.
QFont namedFont(const char* family, int pixelHeight) {
    // Latin-1 decoding is enough because the family names passed in this file are plain ASCII.
    return classicFont(QString::fromLatin1(family), pixelHeight);
}

// Hands back the same pointer with its own type, so a control can be created, placed and stored in
// one expression. Coordinates are relative to the widget's parent.
template <typename Widget> Widget* place(Widget* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* label(QWidget* parent, const QString& caption, QFont labelFont) {
    auto* l = new QLabel(caption, parent);
    l->setFont(labelFont);
    l->setAutoFillBackground(true); // opaque, over the bevel behind it
    return l;
}

QFrame* bevel(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken); // dark top-left, light bottom-right
    frame->setLineWidth(1);
    return frame;
}

QPushButton* button(QWidget* parent, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    // Focus comes by Tab and by click whatever the style's own button policy is; the tab chain set
    // up below relies on it.
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAutoDefault(true); // Enter presses the focused button, as Space does
    return b;
}

QLabel* staticText(QWidget* parent, const char* text, QFont textFont, QColor color) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setFont(textFont);
    // This is a copy: the new text colour takes effect only when it is handed back with
    // setPalette, and the other colours stay as they were.
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

} // namespace

void TForm1::createComponents() {
    setWindowTitle(QStringLiteral("Fractal"));
    // CustomizeWindowHint switches off the default title bar set, so only the title, system menu
    // and close button named here are asked for, with no minimise or maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // No layout manages the form. Every position below is absolute and must fit in 604 by 440: the
    // progress bar, for one, ends at 6 + 593 = 599 and 416 + 16 = 432.
    setFixedSize(604, 440);
    // Children that set no font of their own, such as the push buttons, inherit this one.
    setFont(namedFont("MS Sans Serif", 11));

    img = place(new ImageControl(this, QSize(kWidth, kHeight)), 8, 8, kWidth, kHeight);
    Button1 = place(button(this, "Render"), 512, 8, 89, 25);
    PBar1 = place(new ProgressBar(this), 6, 416, 593, 16);
    SavePicD1 = new SavePictureDialog(this);
    Button2 = place(button(this, "Save Pic"), 512, 40, 89, 25);

    RadioGroup1 = place(new GroupBox(QStringLiteral("Type"), this), 512, 72, 89, 57);
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    // The order matters: each index becomes the button's id, and the ids are looked up below as
    // kMandelbrot and kJulia. An id with no button would give a null pointer.
    const char* types[] = {"Mandelbrot", "Julia"};
    for (int index = 0; index < 2; ++index) {
        auto* item = new QRadioButton(QString::fromLatin1(types[index]), RadioGroup1);
        // Relative to the group box: tops at 16 and 34, so the second ends at 51, inside the
        // height of 57.
        item->setGeometry(8, 16 + 18 * index, 77, 17);
        RadioGroup1Items->addButton(item, index);
    }
    RadioGroup1Items->button(kMandelbrot)->setChecked(true);

    SpinEdit1 = place(new SpinEdit(this), 528, 173, 57, 26);
    SpinEdit1->setFont(namedFont("MS Sans Serif", 13));
    SpinEdit1->setText(QStringLiteral("30"));
    Label1 = place(label(this, QStringLiteral("MaxIter:"), namedFont("MS Sans Serif", 16)), 528,
                   144, 57, 20);
    // Spans 512 to 601 across and 136 to 209 down, around Label1 and SpinEdit1, which together
    // reach from 144 to 199.
    Bevel1 = place(bevel(this), 512, 136, 89, 73);

    // The origin is written in the user's own number format, so the first Render works.
    const QString separator(QChar{decimalSeparator()});
    // With a comma as separator this reads "-0,5".
    Edit1 = place(new QLineEdit(QStringLiteral("-0") + separator + u'5', this), 544, 248, 49, 21);
    Edit2 = place(new QLineEdit(QStringLiteral("0") + separator + u'5', this), 544, 272, 49, 21);
    // Shares its top, 216, with Bevel2, so its opaque background interrupts the bevel's upper edge
    // like a caption.
    Label2 = place(label(this, QStringLiteral("Julia Origin"), namedFont("MS Sans Serif", 16)), 518,
                   216, 77, 20);
    Label3 =
        place(label(this, QStringLiteral("X:"), namedFont("MS Sans Serif", 13)), 528, 248, 11, 16);
    Label4 =
        place(label(this, QStringLiteral("Y:"), namedFont("MS Sans Serif", 13)), 528, 272, 12, 16);
    Bevel2 = place(bevel(this), 512, 216, 89, 81);

    StaticText1 =
        place(staticText(this, "Fractal", namedFont("Impact", 16), Qt::black), 520, 352, 74, 24);
    StaticText2 =
        place(staticText(this, "exact to the bit", namedFont("Impact", 12), QColor(0, 0, 128)), 515,
              376, 89, 20);
    Button3 = place(button(this, "Exit"), 512, 304, 89, 41);
    // The version macro must be a string literal, since it is joined to "v" at compile time.
    StaticText3 = place(
        staticText(this, "v" FRACTAL_VERSION_SHORT, namedFont("Impact", 13), QColor(128, 0, 0)),
        542, 392, 30, 21);

    // What a screen reader says of the controls whose captions stand beside them.
    img->setAccessibleName(QStringLiteral("Picture"));
    img->setAccessibleDescription(QStringLiteral("Not rendered yet"));
    PBar1->setAccessibleName(QStringLiteral("Progress"));
    SpinEdit1->setAccessibleName(QStringLiteral("MaxIter"));
    Edit1->setAccessibleName(QStringLiteral("Julia Origin X"));
    Edit2->setAccessibleName(QStringLiteral("Julia Origin Y"));

    // Bevels are drawn beneath the controls they frame.
    Bevel1->lower();
    // Created after the controls they surround, the bevels would otherwise lie on top and receive
    // their mouse clicks.
    Bevel2->lower();

    QWidget* tabOrder[] = {Button1,
                           Button2,
                           RadioGroup1Items->button(kMandelbrot),
                           RadioGroup1Items->button(kJulia),
                           SpinEdit1,
                           Edit1,
                           Edit2,
                           Button3};
    // Each call links one neighbouring pair, so the chain must be built front to back; eight
    // controls give seven links.
    for (std::size_t k = 1; k < std::size(tabOrder); ++k)
        setTabOrder(tabOrder[k - 1], tabOrder[k]);
    // Render starts with the focus, so Enter or Space presses it straight away.
    Button1->setFocus();
}
