// The window's layout: every control with its place, size, caption and font.
#include "ui/main_window.h"

#include "controls/fonts.h"
#include "controls/group_box.h"
#include "controls/image_control.h"
#include "controls/progress_bar.h"
#include "controls/save_picture_dialog.h"
#include "controls/spin_edit.h"
#include "engine/view.h"
#include "platform/number_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace fractal {

namespace {

// The design's fonts, heights in pixels.
QFont namedFont(const char* family, int pixelHeight) {
    return classicFont(QString::fromLatin1(family), pixelHeight);
}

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
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAutoDefault(true); // Enter presses the focused button, as Space does
    return b;
}

QLabel* staticText(QWidget* parent, const char* text, QFont textFont, QColor color) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setFont(textFont);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

} // namespace

void MainWindow::createControls() {
    setWindowTitle(QStringLiteral("Fractal"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(604, 440);
    setFont(namedFont("MS Sans Serif", 11));

    picture = place(new ImageControl(this, QSize(kWidth, kHeight)), 8, 8, kWidth, kHeight);
    renderButton = place(button(this, "Render"), 512, 8, 89, 25);
    progressBar = place(new ProgressBar(this), 6, 416, 593, 16);
    saveDialog = new SavePictureDialog(this);
    saveButton = place(button(this, "Save Pic"), 512, 40, 89, 25);

    typeGroup = place(new GroupBox(QStringLiteral("Type"), this), 512, 72, 89, 57);
    typeButtons = new QButtonGroup(typeGroup);
    const char* types[] = {"Mandelbrot", "Julia"};
    for (int index = 0; index < 2; ++index) {
        auto* item = new QRadioButton(QString::fromLatin1(types[index]), typeGroup);
        item->setGeometry(8, 16 + 18 * index, 77, 17);
        typeButtons->addButton(item, index);
    }
    typeButtons->button(kMandelbrot)->setChecked(true);

    maxIterEdit = place(new SpinEdit(this), 528, 173, 57, 26);
    maxIterEdit->setFont(namedFont("MS Sans Serif", 13));
    maxIterEdit->setText(QStringLiteral("30"));
    maxIterLabel = place(label(this, QStringLiteral("MaxIter:"), namedFont("MS Sans Serif", 16)),
                         528, 144, 57, 20);
    maxIterBevel = place(bevel(this), 512, 136, 89, 73);

    // The origin is written in the user's own number format, so the first Render works.
    const QString separator(QChar{decimalSeparator()});
    originXEdit =
        place(new QLineEdit(QStringLiteral("-0") + separator + u'5', this), 544, 248, 49, 21);
    originYEdit =
        place(new QLineEdit(QStringLiteral("0") + separator + u'5', this), 544, 272, 49, 21);
    originLabel = place(label(this, QStringLiteral("Julia Origin"), namedFont("MS Sans Serif", 16)),
                        518, 216, 77, 20);
    originXLabel =
        place(label(this, QStringLiteral("X:"), namedFont("MS Sans Serif", 13)), 528, 248, 11, 16);
    originYLabel =
        place(label(this, QStringLiteral("Y:"), namedFont("MS Sans Serif", 13)), 528, 272, 12, 16);
    originBevel = place(bevel(this), 512, 216, 89, 81);

    titleText =
        place(staticText(this, "Fractal", namedFont("Impact", 16), Qt::black), 520, 352, 74, 24);
    mottoText =
        place(staticText(this, "exact to the bit", namedFont("Impact", 12), QColor(0, 0, 128)), 515,
              376, 89, 20);
    exitButton = place(button(this, "Exit"), 512, 304, 89, 41);
    versionText = place(
        staticText(this, "v" FRACTAL_VERSION_SHORT, namedFont("Impact", 13), QColor(128, 0, 0)),
        542, 392, 30, 21);

    // Deep mode's switch shares the version's line, which leaves its left two thirds empty:
    // no free place is wide enough for a check box, and every other line holds text.
    versionText->setAlignment(Qt::AlignRight | Qt::AlignTop);
    deepBox = place(new QCheckBox(QStringLiteral("Deep"), this), 509, 393, 46, 19);
    deepBox->setFocusPolicy(Qt::StrongFocus);
    deepBox->setAccessibleName(QStringLiteral("Deep zoom"));
    // Notes over the top of the picture, where the user is looking; a render takes them away.
    noticeText = place(new QLabel(this), 8, 8, kWidth, 40);
    noticeText->setWordWrap(true);
    noticeText->setAttribute(Qt::WA_TransparentForMouseEvents); // drags go on beneath it
    noticeText->setMargin(4);
    noticeText->setAutoFillBackground(true);
    noticeText->setFixedWidth(kWidth);
    QPalette notePalette = noticeText->palette();
    notePalette.setColor(QPalette::Window, QColor(255, 255, 225));
    notePalette.setColor(QPalette::WindowText, Qt::black);
    noticeText->setPalette(notePalette);
    noticeText->setObjectName(QStringLiteral("note"));
    noticeText->setAccessibleName(QStringLiteral("Note"));
    noticeText->hide();

    // The picture takes the keyboard by Tab alone: a click leaves it where it was, as before.
    picture->setFocusPolicy(Qt::TabFocus);

    // What a screen reader says of the controls whose captions stand beside them.
    picture->setAccessibleName(QStringLiteral("Picture"));
    picture->setAccessibleDescription(QStringLiteral("Not rendered yet"));
    progressBar->setAccessibleName(QStringLiteral("Progress"));
    maxIterEdit->setAccessibleName(QStringLiteral("MaxIter"));
    originXEdit->setAccessibleName(QStringLiteral("Julia Origin X"));
    originYEdit->setAccessibleName(QStringLiteral("Julia Origin Y"));
    maxIterBevel->setAccessibleName(QStringLiteral("MaxIter"));
    originBevel->setAccessibleName(QStringLiteral("Julia Origin"));

    // Bevels are drawn beneath the controls they frame.
    maxIterBevel->lower();
    originBevel->lower();

    QWidget* tabOrder[] = {renderButton,
                           saveButton,
                           typeButtons->button(kMandelbrot),
                           typeButtons->button(kJulia),
                           maxIterEdit,
                           originXEdit,
                           originYEdit,
                           exitButton,
                           deepBox,
                           picture};
    for (std::size_t k = 1; k < std::size(tabOrder); ++k)
        setTabOrder(tabOrder[k - 1], tabOrder[k]);
    renderButton->setFocus();
}

} // namespace fractal
