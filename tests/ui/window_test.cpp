/*
 * Checks the main window from its layout at start to its behaviour during a long render. The
 * StartUp tests read geometry, texts, grabbed pixels and focus before or after a first render; the
 * Render tests set the inputs, click Render and compare the picture with one the engine draws for
 * the same numbers. Errors are gathered in a list by the fixture, except in the ErrorBox test,
 * which lets the message box open. The LongRender tests arm a timer first, then start a render
 * that does not return until the timer's Esc stops it, and check what became of input given
 * meanwhile.
 */
#include "controls/progress_bar.h"
#include "controls/spin_edit.h"
#include "tests/ui/form_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <new>

using namespace fractal;

using StartUp = FormTest;

TEST_F(StartUp, EveryControlAtItsPlaceAndSize) {
    const struct {
        const char* name;
        QWidget* widget;
        QRect geometry;
    } controls[] = {
        {"picture", form->picture, {8, 8, 500, 400}},
        {"renderButton", form->renderButton, {512, 8, 89, 25}},
        {"progressBar", form->progressBar, {6, 416, 593, 16}},
        {"saveButton", form->saveButton, {512, 40, 89, 25}},
        {"typeGroup", form->typeGroup, {512, 72, 89, 57}},
        {"maxIterEdit", form->maxIterEdit, {528, 173, 57, 26}},
        {"maxIterLabel", form->maxIterLabel, {528, 144, 57, 20}},
        {"maxIterBevel", form->maxIterBevel, {512, 136, 89, 73}},
        {"originXEdit", form->originXEdit, {544, 248, 49, 21}},
        {"originYEdit", form->originYEdit, {544, 272, 49, 21}},
        {"originLabel", form->originLabel, {518, 216, 77, 20}},
        {"originXLabel", form->originXLabel, {528, 248, 11, 16}},
        {"originYLabel", form->originYLabel, {528, 272, 12, 16}},
        {"originBevel", form->originBevel, {512, 216, 89, 81}},
        {"titleText", form->titleText, {520, 352, 74, 24}},
        {"mottoText", form->mottoText, {515, 376, 89, 20}},
        {"exitButton", form->exitButton, {512, 304, 89, 41}},
        {"versionText", form->versionText, {542, 392, 30, 21}},
    };
    for (const auto& c : controls) {
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.name;
        // A geometry is relative to the parent, so the places above hold only while the form
        // itself is the parent.
        EXPECT_EQ(c.widget->parentWidget(), form.get()) << c.name;
    }
}

TEST_F(StartUp, AFixedDialogStyleWindow) {
    EXPECT_EQ(form->windowTitle(), "Fractal");
    EXPECT_EQ(form->size(), QSize(604, 440));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
}

TEST_F(StartUp, CaptionsTextsAndFonts) {
    EXPECT_EQ(form->renderButton->text(), "Render");
    EXPECT_EQ(form->saveButton->text(), "Save Pic");
    EXPECT_EQ(form->exitButton->text(), "Exit");
    EXPECT_EQ(form->typeGroup->title(), "Type");
    EXPECT_EQ(form->typeButtons->button(0)->text(), "Mandelbrot");
    EXPECT_EQ(form->typeButtons->button(1)->text(), "Julia");
    // Id 0 is Mandelbrot, so that type is chosen at the start.
    EXPECT_EQ(form->typeButtons->checkedId(), 0);
    EXPECT_EQ(form->maxIterEdit->text(), "30");
    EXPECT_EQ(form->maxIterLabel->text(), "MaxIter:");
    EXPECT_EQ(form->originLabel->text(), "Julia Origin");
    EXPECT_EQ(form->originXLabel->text(), "X:");
    EXPECT_EQ(form->originYLabel->text(), "Y:");
    EXPECT_EQ(form->originXEdit->text(), "-0.5");
    EXPECT_EQ(form->originYEdit->text(), "0.5");
    EXPECT_EQ(form->progressBar->value(), 0);
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(form->maxIterLabel->font().pixelSize(), 16);
    EXPECT_EQ(form->maxIterEdit->font().pixelSize(), 13);
    EXPECT_EQ(form->titleText->font().family(), "Impact");
    EXPECT_EQ(form->mottoText->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(form->versionText->palette().color(QPalette::WindowText), QColor(128, 0, 0));
}

TEST_F(StartUp, BevelsAreOnePixelSunkenBoxes) {
    const QImage shot = form->grab().toImage();
    const QRgb dark = form->palette().color(QPalette::Dark).rgb();
    const QRgb light = form->palette().color(QPalette::Light).rgb();
    const QRgb face = form->palette().color(QPalette::Window).rgb();
    for (const QFrame* bevel : {form->maxIterBevel, form->originBevel}) {
        const QRect r = bevel->geometry();
        // QRect's right() and bottom() are the last pixels inside. For the MaxIter bevel, 512 + 89
        // - 1 = 600 gives x = 596, and 136 + 73 - 1 = 208 gives y = 204, past the edit, which ends
        // at 584 and 198.
        const int x = r.right() - 4, y = r.bottom() - 4; // clear of the controls inside
        EXPECT_EQ(shot.pixel(x, r.top()), dark);
        EXPECT_EQ(shot.pixel(r.left(), y), dark);
        EXPECT_EQ(shot.pixel(x, r.bottom()), light);
        EXPECT_EQ(shot.pixel(r.right(), y), light);
        // One pixel in from each side is already the window's colour, which proves the lines one
        // pixel thick.
        for (const QPoint inside : {QPoint(x, r.top() + 1), QPoint(r.left() + 1, y),
                                    QPoint(x, r.bottom() - 1), QPoint(r.right() - 1, y)})
            EXPECT_EQ(shot.pixel(inside), face) << inside.x() << "," << inside.y();
    }
}

TEST_F(StartUp, TheTypeCaptionSitsOnTheFrameLine) {
    const QImage shot = form->grab().toImage();
    const QRgb dark = form->palette().color(QPalette::Dark).rgb();
    const QRect box = form->typeGroup->geometry();
    int line = box.top();
    // Looks for the frame down a column near the right edge, away from the caption. If no dark
    // pixel turns up, line stops at the bottom of the box and the upper limit below fails.
    while (line < box.bottom() && shot.pixel(box.right() - 4, line) != dark)
        ++line;
    const int captionHeight = QFontMetrics(form->typeGroup->font()).height();
    // The line must cross the middle half of the caption. With the box at 72 and a caption 13
    // pixels high, 13 / 4 = 3 and 39 / 4 = 9, so rows 76 to 80 pass.
    EXPECT_GT(line, box.top() + captionHeight / 4) << "the frame starts above the caption";
    EXPECT_LT(line, box.top() + captionHeight * 3 / 4) << "the frame starts below the caption";
    int lineUnderCaption = 0;
    // Counts dark pixels over 20 columns where the caption stands. A line drawn straight through
    // the text would make all 20 dark.
    for (int x = box.left() + 10; x < box.left() + 30; ++x)
        lineUnderCaption += shot.pixel(x, line) == dark;
    EXPECT_LT(lineUnderCaption, 20) << "the caption is not cut out of the line";
    EXPECT_EQ(form->typeButtons->button(0)->geometry(), QRect(8, 16, 77, 17));
    EXPECT_EQ(form->typeButtons->button(1)->geometry(), QRect(8, 34, 77, 17));
}

TEST_F(StartUp, TheBlankPictureIsWhiteInABlackFrame) {
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 500; ++x) {
            const bool frame = x == 0 || y == 0 || x == 499 || y == 399;
            // ASSERT stops at the first wrong pixel; EXPECT could report up to 200000 of them.
            ASSERT_EQ(picture().pixel(x, y), frame ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                << x << ", " << y;
        }
    }
    EXPECT_FALSE(form->view.zoomed);
    EXPECT_EQ(form->view.xmin, -2.1);
}

TEST_F(StartUp, RenderHasTheFocusAndTabVisitsTheInputsInOrder) {
    form->activateWindow();
    // No widget of the application has the focus until its window is active, so the checks below
    // have to wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->renderButton);
    // Tab enters the two type buttons once, at the checked one. The ninth press comes back to
    // Render, which closes the circle.
    const QWidget* expected[] = {form->saveButton,
                                 form->typeButtons->button(0),
                                 form->maxIterEdit->lineEdit(),
                                 form->originXEdit,
                                 form->originYEdit,
                                 form->exitButton,
                                 form->deepBox, // beyond the design, so last
                                 form->picture,
                                 form->renderButton};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(StartUp, EnterAndSpacePressTheFocusedButton) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Key_Return is the main key and Key_Enter the one on the keypad; Qt tells them apart, so both
    // are tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        picture().fill(Qt::white);
        form->renderButton->setFocus();
        QTest::keyClick(form->renderButton, key);
        EXPECT_EQ(picture(), windowPicture(preset(kMandelbrot), kMandelbrot, 30)) << key;
    }
    form->exitButton->setFocus();
    QTest::keyClick(form->exitButton, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
}

class OriginInTheUsersFormat : public FormTest {
  protected:
    // The base takes the decimal separator. With a comma the defaults read -0,5 and 0,5, and a
    // render has to read the same text back as numbers.
    OriginInTheUsersFormat() : FormTest(u',') {}
};

TEST_F(OriginInTheUsersFormat, DefaultsUseTheLocaleSeparatorAndRender) {
    EXPECT_EQ(form->originXEdit->text(), "-0,5");
    EXPECT_EQ(form->originYEdit->text(), "0,5");
    selectType(kJulia);
    clickRender();
    EXPECT_EQ(errors, QStringList{});
    // windowPicture's default origin is -0.5 and 0.5, the values the two edits must have been read
    // as.
    EXPECT_EQ(picture(), windowPicture(preset(kJulia), kJulia, 30));
}

using Render = FormTest;

TEST_F(Render, DrawsWhatTheEngineDrawsForEachType) {
    // Text as typed, beside the numbers it must be read as. MaxIter takes a leading space and a $
    // for hexadecimal, so " $40" is 4 x 16 = 64; an origin takes spaces on both sides and an
    // exponent, so 1.56e-1 is 0.156.
    const struct {
        int type;
        const char* maxIter;
        const char* jx;
        const char* jy;
        double x, y;
        int iterations;
    } cases[] = {
        {kMandelbrot, "30", "-0.5", "0.5", -0.5, 0.5, 30},
        {kJulia, "30", "-0.5", "0.5", -0.5, 0.5, 30},
        {kJulia, " $40", " -0.8 ", "1.56e-1", -0.8, 0.156, 64},
        {kMandelbrot, "1", "-0.5", "0.5", -0.5, 0.5, 1},
    };
    for (const auto& c : cases) {
        selectType(c.type);
        form->maxIterEdit->setText(c.maxIter);
        form->originXEdit->setText(c.jx);
        form->originYEdit->setText(c.jy);
        clickRender();
        EXPECT_EQ(errors, QStringList{});
        EXPECT_EQ(picture(), windowPicture(preset(c.type), c.type, c.iterations, c.x, c.y))
            << c.type << " " << c.maxIter;
        // The bar stays full after a render and is not set back to 0.
        EXPECT_EQ(form->progressBar->value(), 100);
        EXPECT_EQ(form->windowTitle(), "Fractal");
        EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(Render, IsBusyWhileThePassRuns) {
    QString caption;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // The slot runs inside the render, on the same thread, so it sees the window as it is halfway
    // through. If the bar skipped 50, caption would stay empty and the check below would fail.
    QObject::connect(form->progressBar, &QProgressBar::valueChanged, [&](int value) {
        if (value == 50) {
            caption = form->windowTitle();
            cursor = form->cursor().shape();
        }
    });
    clickRender();
    EXPECT_EQ(caption, "Fractal --- processing");
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_EQ(form->windowTitle(), "Fractal");
}

TEST_F(Render, AppliesThePresetOnlyWhenTheViewWasNotZoomed) {
    form->beginDrag(0, 0);
    form->endDrag(250, 200); // zooms and renders the upper left quarter
    View quarter = preset(kMandelbrot);
    // 250 by 200 is half of the picture each way, hence a quarter of its area.
    zoomTo(quarter, 0, 0, 250, 200);
    EXPECT_EQ(picture(), windowPicture(quarter, kMandelbrot, 30));

    selectType(kJulia);
    // Called directly, render takes the view as it is, so this draws the Mandelbrot quarter's
    // coordinates with the Julia formula.
    form->render(); // as a nested render would: the zoomed view stays
    EXPECT_EQ(picture(), windowPicture(quarter, kJulia, 30));

    // The button starts afresh: it drops the zoom and applies the preset of the type now chosen.
    clickRender();
    EXPECT_FALSE(form->view.zoomed);
    EXPECT_EQ(picture(), windowPicture(preset(kJulia), kJulia, 30));
    EXPECT_EQ(errors, QStringList{});
}

TEST_F(Render, AnErrorStopsTheRenderAndIsShown) {
    // Origin mistakes are reported for Mandelbrot as well, so both edits are read whatever the
    // type. 1e309 does not fit a double at all; 2e154 does, but its square, 4e308, is above the
    // largest double, about 1.8e308, so that case fails only once the pass computes with it.
    const struct {
        const char* name;
        int type;
        const char* maxIter;
        const char* jx;
        const char* jy;
        const char* message;
    } cases[] = {
        {"MaxIterZero", kMandelbrot, "0", "-0.5", "0.5", "Invalid floating point operation."},
        {"MaxIterNotANumber", kMandelbrot, "abc", "-0.5", "0.5",
         "Invalid floating point operation."},
        {"MaxIterTrailingSpace", kMandelbrot, "30 ", "-0.5", "0.5",
         "Invalid floating point operation."},
        {"MaxIterEmpty", kJulia, "", "-0.5", "0.5", "Invalid floating point operation."},
        {"OriginWithTheOtherSeparator", kMandelbrot, "30", "-0,5", "0.5",
         "'-0,5' is not a valid floating point value."},
        {"OriginEmpty", kMandelbrot, "30", "-0.5", "", "'' is not a valid floating point value."},
        {"OriginBeyondADouble", kMandelbrot, "30", "1e309", "0.5", "Floating point overflow."},
        {"HugeOriginOverflowsInThePass", kJulia, "30", "2e154", "0", "Floating point overflow."},
    };
    for (const auto& c : cases) {
        // A copy of what was on screen before the click, so a failed render that had drawn
        // anything would show as a difference.
        const QImage before = picture();
        errors.clear();
        selectType(c.type);
        form->maxIterEdit->setText(c.maxIter);
        form->originXEdit->setText(c.jx);
        form->originYEdit->setText(c.jy);
        clickRender();
        EXPECT_EQ(errors, QStringList{c.message}) << c.name;
        EXPECT_EQ(picture(), before) << c.name;
        EXPECT_EQ(form->windowTitle(), "Fractal") << c.name;
        EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor) << c.name;
    }
}

// A pass's worker that runs out of memory ends the render on the window's thread, where the
// event's boundary names it as the command does.
TEST_F(Render, OutOfMemoryIsShownAsSuchAndTheWindowGoesOn) {
    dispatch([] { throw std::bad_alloc(); });
    EXPECT_EQ(errors, QStringList{"Out of memory."});
    errors.clear();
    // The inputs are still the defaults, so a render without errors shows that the failure left
    // nothing behind.
    clickRender();
    EXPECT_EQ(errors, QStringList{});
}

TEST_F(Render, ExitClosesTheWindow) {
    QTest::mouseClick(form->exitButton, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
}

TEST(ErrorBox, ALongMessageWrapsWithinTheScreen) {
    // Declared before the window so that it is in force when the window fills its edits, and
    // outlives it.
    const DecimalSeparator point(u'.');
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString origin(3000, u'7');
    // The x makes the text no number, so the message quotes it whole. 3000 digits without a space
    // give the label no natural place to break the line.
    window.originXEdit->setText(origin + "x");
    QString shown;
    QTimer poll; // the render processes events before it fails: wait for the box itself
    poll.start(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped first, so that the checks run once for the one box.
        poll.stop();
        const QRect screen = box->screen()->availableGeometry();
        // The name Qt gives the label that holds a message box's text.
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_TRUE(label);
        // Zero-width spaces let a long word wrap but are no part of the message, so they are
        // removed before the comparison.
        shown = label->text().remove(QChar(0x200b));
        EXPECT_EQ(box->windowTitle(), "Fractal");
        EXPECT_LE(box->frameGeometry().width(), screen.width());
        // heightForWidth is the height the wrapped text needs at the label's present width.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "text cut off";
        box->accept();
    });
    // Does not return while the box is open, so shown is filled by the time it is compared.
    QTest::mouseClick(window.renderButton, Qt::LeftButton);
    EXPECT_EQ(shown.toStdString(),
              ("'" + origin + "x' is not a valid floating point value.").toStdString());
}

// A render long by what it computes, on any machine: the filled Julia set of the golden-mean
// Siegel disk, whose inner orbits turn round the disk for ever, never escaping nor coming back
// to a point, so each of its tens of thousands of pixels takes all 1,000,000 steps, while the
// first columns, far outside, take none. What the tests do meanwhile runs from a timer, which
// the window serves while it computes.
class LongRender : public FormTest {
  protected:
    // The same numbers as the text SetUp types into the origin edits. The two must change
    // together, or the expected pictures are of another set.
    static constexpr double kSiegelX = -0.390540870218399, kSiegelY = -0.586787907346969;

    // Draws the default picture first and keeps it, so that a test can tell that a stopped render
    // left it in place. The long render's inputs are then set but not yet rendered.
    void SetUp() override {
        FormTest::SetUp();
        clickRender();
        rendered = picture();
        selectType(kJulia);
        form->originXEdit->setText("-0.390540870218399");
        form->originYEdit->setText("-0.586787907346969");
        form->maxIterEdit->setText("1000000");
    }
    // Runs what, then Esc, once the render has begun: once its bar has moved.
    void duringTheRender(std::function<void()> what) {
        auto* poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, form.get(),
                         [this, poll, what, limit = QDeadlineTimer(kLimit)] {
                             const int position = form->progressBar->value();
                             // A bar left at 100 by the render before does not count as begun, nor
                             // does one still at 0.
                             const bool begun = form->windowTitle() == "Fractal --- processing" &&
                                                position > 0 && position < 100;
                             // Past the limit it goes on regardless: the check fails, and the Esc
                             // still ends a render that may be running.
                             if (!begun && !limit.hasExpired())
                                 return;
                             // Stopped before the input is sent, so that a later timeout cannot
                             // send it twice.
                             poll->stop();
                             EXPECT_TRUE(begun) << "the render did not begin";
                             what();
                             // Sent to the native window, not to a widget, so it takes the way
                             // real input takes and the busy window decides what to do with it.
                             QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
                         });
        poll->start(10);
    }
    // The picture of the input handed over after the render, once it is drawn.
    bool shows(const QImage& expected) {
        // Input held back during a render is handled by the event loop, which this wait keeps
        // running until the picture matches or the limit passes.
        return QTest::qWaitFor([&] { return picture() == expected; }, kLimit);
    }
    static constexpr int kLimit = 60000; // ends a test that would hang, in milliseconds
    QImage rendered;
};

TEST_F(LongRender, EscKeepsThePictureTheViewAndTheCommand) {
    // Whatever the clipboard holds at the end must then come from copyAsCommand.
    QGuiApplication::clipboard()->clear();
    duringTheRender([] {});
    form->beginDrag(0, 0);
    // Starts the long render and returns once Esc has stopped it. The view was zoomed for that
    // render, so the checks below show it was put back.
    form->endDrag(250, 200);
    EXPECT_EQ(picture(), rendered);
    EXPECT_FALSE(form->view.zoomed);
    EXPECT_EQ(form->view.xmin, View{}.xmin);
    EXPECT_EQ(form->view.ymax, View{}.ymax);
    EXPECT_EQ(form->progressBar->value(), 100);
    EXPECT_EQ(form->windowTitle(), "Fractal");
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(errors, QStringList{});

    form->copyAsCommand(); // still the first picture's
    // The edit says 1000000 by now, so 30 can come only from the picture kept. The space after it
    // rules out 300 and the like.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("--maxiter 30 "));
    form->goBack(); // nothing before the first picture: the stopped view is not in the history
    EXPECT_EQ(picture(), rendered);
}

TEST_F(LongRender, InputGivenMeanwhileIsHandledInOrderAfterIt) {
    duringTheRender([this] {
        // MaxIter 30 typed in, then a click on the picture, which zooms into its point.
        form->maxIterEdit->setFocus();
        // Selects the whole text, so that 3 and 0 replace it rather than add to it.
        QTest::keyClick(form->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form->windowHandle(), Qt::Key_3);
        QTest::keyClick(form->windowHandle(), Qt::Key_0);
        // Window coordinates for a point of the picture: with the picture at 8, 8 this is 108,
        // 128.
        const QPoint at = form->picture->mapTo(form.get(), QPoint(100, 120));
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
        // Still the old text inside the callback, which shows that the keys were held back and not
        // handled during the render.
        EXPECT_EQ(form->maxIterEdit->text(), "1000000");
    });
    clickRender();
    EXPECT_EQ(picture(), rendered);
    View point;
    zoomTo(point, 100, 120, 100, 120);
    // The order matters: the click must find 30 already typed, or its render would run with
    // 1000000 steps.
    EXPECT_TRUE(shows(windowPicture(point, kJulia, 30, kSiegelX, kSiegelY)));
    EXPECT_EQ(form->maxIterEdit->text(), "30");
    EXPECT_EQ(errors, QStringList{});
}

TEST_F(LongRender, ADragGivenMeanwhileZoomsAfterIt) {
    duringTheRender([this] {
        // Set directly on the edit, not sent as input, so it changes at once; the drag below goes
        // through the window and waits.
        form->maxIterEdit->setText("30");
        const QPoint from = form->picture->mapTo(form.get(), QPoint(90, 70));
        const QPoint to = form->picture->mapTo(form.get(), QPoint(330, 260));
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(form->windowHandle(), to);
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, to);
    });
    clickRender();
    View view;
    // Starts from the default view, which the stopped render has left in place.
    zoomTo(view, 90, 70, 330, 260);
    EXPECT_TRUE(shows(windowPicture(view, kJulia, 30, kSiegelX, kSiegelY)));
}
