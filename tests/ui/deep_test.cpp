/*
 * Drives the main window in deep mode, where a view's bounds are exact decimals, and compares it
 * with two references: pictures written by running fractal-render, and views worked out separately
 * with the same zoomTo calls. DeepMode adds a temporary directory and the run of a copied command
 * to the window fixture. Locations builds on it with .kfr files, and LongDeepRender with a render
 * slow enough to interrupt. There the interrupting steps run nested inside the blocking render
 * call, so what they record is checked after it returns.
 */
#include "controls/rectangle.h"
#include "deep/deep_view.h"
#include "deep/location.h"
#include "platform/bmp_file.h"
#include "platform/messages.h"
#include "tests/ui/form_fixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdlib>

using namespace fractal;

// Deep mode in the window: exact decimal views from the same drags.
class DeepMode : public FormTest {
  protected:
    // What fractal-render writes for the copied command.
    QByteArray commandPicture(const QString& copied) {
        // The first word is the program's name, and the last two give way to an output path in
        // dir. Of 10 words, mid(1, 7) keeps those at 1 to 7 and drops 0, 8 and 9. Splitting at
        // single spaces holds only while no argument contains one.
        QStringList command = copied.split(' ');
        EXPECT_EQ(command.value(0), "fractal-render");
        command = command.mid(1, command.size() - 3) + QStringList{"-o", dir.filePath("c.bmp")};
        QProcess render;
        render.start(FRACTAL_RENDER, command);
        // -1 waits without a limit, since a deep render may outlast QProcess's default of 30
        // seconds. The exit code and the file mean something only once the process has ended.
        EXPECT_TRUE(render.waitForFinished(-1));
        EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        return readAll(dir.filePath("c.bmp"));
    }
    // Deleted with its files when the fixture is destroyed, so no test sees a picture or location
    // left by another.
    QTemporaryDir dir;
};

TEST_F(DeepMode, TheBoxIsOffAtStartNamedForAScreenReaderAndCtrlDTogglesIt) {
    EXPECT_FALSE(form->deepBox->isChecked());
    EXPECT_EQ(form->deepBox->text(), "Deep");
    EXPECT_EQ(form->deepBox->accessibleName(), "Deep zoom");
    // Qt matches shortcuts against the active window, so the window has to be active before Ctrl+D
    // is sent.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(form->deepBox->isChecked());
    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(form->deepBox->isChecked());
}

TEST_F(DeepMode, TwentyDragsZoomExactlyAndDrawWhatTheDeepCommandWrites) {
    form->deepBox->setChecked(true);
    form->maxIterEdit->setText("200");
    clickRender();
    // Follows the window's view independently: each drag is applied here too, and the two must
    // still agree to the last digit after twenty.
    DeepView chain;
    for (int drag = 0; drag < 20; ++drag) {
        const PixelRect rect =
            drag % 2 ? PixelRect{260, 150, 160, 230} : PixelRect{90, 70, 330, 260};
        zoom(rect.x0, rect.y0, rect.x1, rect.y1);
        const PixelRect r = ordered(rect);
        zoomTo(chain, r.x0, r.y0, r.x1, r.y1);
    }
    ASSERT_EQ(errors, QStringList{});
    // The spaces around the view text make sure the whole argument matches, not just the beginning
    // of a longer number.
    const QString copied = copiedCommand();
    EXPECT_TRUE(copied.startsWith("fractal-render --deep "));
    EXPECT_TRUE(copied.contains(" --view " + QString::fromStdString(viewText(chain)) + " "));
    EXPECT_EQ(commandPicture(copied), encodeBmp(picture()));
    EXPECT_TRUE(form->picture->accessibleDescription().contains("magnified \u00d7"));
}

TEST_F(DeepMode, RenderGoesBackToTheDecimalPresetAndBackAndForwardStepThroughDeepViews) {
    form->deepBox->setChecked(true);
    clickRender();
    // QImage shares its pixels until one side is written to, so this value keeps the preset's
    // picture while the window goes on to draw others.
    const QImage preset = picture();
    zoom(100, 100, 200, 180);
    const QImage zoomed = picture();
    EXPECT_NE(zoomed, preset);
    QTest::keyClick(form.get(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(picture(), preset);
    QTest::keyClick(form.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(picture(), zoomed);
    // Render drops the zoom instead of redrawing it: the picture is the first one again, and the
    // view's text is that of a default DeepView.
    clickRender();
    EXPECT_EQ(picture(), preset);
    EXPECT_EQ(viewText(form->deepView), viewText(DeepView{}));
}

TEST_F(DeepMode, OnTakesTheDoublesExactlyAndOffRoundsThemBack) {
    zoom(120, 80, 220, 160);
    zoom(10, 20, 490, 390);
    // Two drags leave bounds with long binary fractions, which a conversion through shortened
    // decimal text would not reproduce.
    const View doubles = form->view;
    form->deepBox->setChecked(true);
    for (const auto& [decimal, value] : {std::pair{form->deepView.xmin, doubles.xmin},
                                         {form->deepView.xmax, doubles.xmax},
                                         {form->deepView.ymin, doubles.ymin},
                                         {form->deepView.ymax, doubles.ymax}})
        EXPECT_EQ(decimal.rational(), mpq_class(value));
    // The decimals equal the doubles they came from, so rounding them back must give the same
    // doubles, keep the view zoomed and call for no notice.
    form->deepBox->setChecked(false);
    EXPECT_EQ(form->view.xmin, doubles.xmin);
    EXPECT_EQ(form->view.ymax, doubles.ymax);
    EXPECT_TRUE(form->view.zoomed);
    EXPECT_FALSE(form->noticeText->isVisible());
}

TEST_F(DeepMode, OffPastWhatDoublesReachSaysSoAndNeedsRender) {
    form->deepBox->setChecked(true);
    // The view is 1e-20 wide, but doubles just below 0.75 in size are about 1.1e-16 apart. Both x
    // bounds would round to -0.75 and leave a view with no width.
    form->deepView = *parseDeepView("-0.75000000000000000001,-0.75,0.1,0.10000000000000000001");
    form->deepView.zoomed = true;
    form->deepBox->setChecked(false);
    EXPECT_TRUE(form->noticeText->isVisible());
    EXPECT_EQ(form->noticeText->text(), messages::kDeeperThanDoubles);
    // No double view can stand for the deep one, so the window is left unzoomed. The next Render
    // draws the default view and takes the notice away.
    EXPECT_FALSE(form->view.zoomed);
    clickRender();
    EXPECT_FALSE(form->noticeText->isVisible());
    EXPECT_EQ(picture(), windowPicture(View{}, kMandelbrot, 30));
}

TEST_F(DeepMode, ADragPastTheDoubleFloorSaysWhereTheUserLooks) {
    // The view is 2e-12 wide over 500 pixels, so its pixels are 4e-15 apart. Half of that width
    // brings them to 2e-15, which doubles still tell apart.
    form->view = View{-0.75, -0.75 + 2e-12, 0.1, 0.1 + 1.6e-12, true};
    zoom(0, 0, 250, 200); // pixels 2e-15 apart, 18 doubles
    EXPECT_FALSE(form->noticeText->isVisible());
    zoom(0, 0, 5, 4); // 2e-17 apart: below one double's step at 0.75
    EXPECT_TRUE(form->noticeText->isVisible());
    EXPECT_EQ(form->noticeText->text(), messages::kPastTheDoubleFloor);
    EXPECT_EQ(errors, QStringList{}) << "the note is no error box";
}

// Locations: .kfr files opened, dropped and saved.
class Locations : public DeepMode {
  protected:
    QString writeLocation(const char* text) {
        const QString file = dir.filePath("place.kfr");
        // The file is closed and flushed when out goes out of scope on return, before a caller
        // hands the name on. Each call overwrites the same place.kfr.
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return file;
    }
    // Both coordinates have 33 decimals, about twice what a double can hold, so a picture drawn
    // from rounded values would not be the one asked for.
    static constexpr const char* kPlace = "Re: -0.743643887037158704752191506114774\r\n"
                                          "Im: 0.131825904205311970493132056385139\r\n"
                                          "Zoom: 4.5E8\r\n"
                                          "Iterations: 400\r\n";
};

TEST_F(Locations, OpenedOrDroppedDrawWhatTheDeepCommandWritesForThem) {
    // The reference is drawn first, by the separate program from the same file, so the window's
    // own reading of the location is under test as well as its drawing.
    const QString file = writeLocation(kPlace);
    QProcess render;
    render.start(FRACTAL_RENDER, {"--deep", "--location", file, "-o", dir.filePath("c.bmp")});
    ASSERT_TRUE(render.waitForFinished(-1));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QByteArray expected = readAll(dir.filePath("c.bmp"));

    form->openLocation(file);
    EXPECT_EQ(errors, QStringList{});
    EXPECT_TRUE(form->deepBox->isChecked());
    EXPECT_EQ(form->maxIterEdit->text(), "400");
    EXPECT_EQ(encodeBmp(picture()), expected);

    // Render leaves the location's view, and deep mode and MaxIter are put back by hand. The drop
    // then has to set all three again to match, and can't pass on what openLocation left behind.
    clickRender();
    form->deepBox->setChecked(false);
    form->maxIterEdit->setText("30");
    // The two events only point to this object, so it has to outlive both. sendEvent delivers them
    // before it returns.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(form.get(), &drop);
    EXPECT_EQ(encodeBmp(picture()), expected);
}

TEST_F(Locations, AnUnreadableOneIsReportedAndTheWindowGoesOn) {
    clickRender();
    const QImage before = picture();
    const QString missing = dir.filePath("missing.kfr");
    // The failure must end as one recorded error with the path in it, and the picture must stay as
    // it was.
    dispatch([&] { form->openLocation(missing); });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith("Cannot read location file " + missing))
        << errors.front().toStdString();
    EXPECT_EQ(picture(), before);
    errors.clear();
    // This file can be read but has only one coordinate, so the failure comes from its contents.
    // The count stays at 1 after the next Render, which shows that the window still draws without
    // complaint.
    dispatch([&] { form->openLocation(writeLocation("Re: 1\n")); });
    EXPECT_EQ(errors.size(), 1);
    clickRender();
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(Locations, OneAskingForAnotherFormulaGivesTheErrorBox) {
    clickRender();
    const QImage before = picture();
    dispatch([&] {
        // FractalType stands on the fourth line, which is the number the message has to give. A
        // refused location must not switch deep mode on or touch the picture, even though its
        // first three lines are good.
        form->openLocation(writeLocation("Re: 0\r\nIm: 0\r\nZoom: 1\r\n"
                                         "FractalType: 1\r\n"));
    });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().endsWith(
        "line 4, FractalType: 1 asks for a formula Fractal does not draw (only 0, the "
        "Mandelbrot set)"))
        << errors.front().toStdString();
    EXPECT_FALSE(form->deepBox->isChecked());
    EXPECT_EQ(picture(), before);
}

TEST_F(Locations, CtrlLSavesTheViewOnScreen) {
    const QString file = dir.filePath("saved.kfr");
    // Stands in for the file dialog, which would otherwise wait for a user. An empty name means
    // that the user cancelled.
    form->chooseLocationFile = [&] { return file; };
    form->deepBox->setChecked(true);
    clickRender();
    zoom(100, 100, 200, 180);
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(readAll(file),
              QByteArray::fromStdString(locationText(viewLocation(form->deepView, 30))));
    form->chooseLocationFile = [] { return QString(); }; // cancelled: nothing written
    // The file from the first save has to go, or its presence would hide whether the cancelled
    // save wrote one.
    QFile::remove(file);
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(DeepMode, BadInputsGiveTheErrorBoxAndKeepThePicture) {
    form->deepBox->setChecked(true);
    clickRender();
    const QImage before = picture();
    // Each case has one bad input: a MaxIter of 0, a Julia coordinate that is no number, and an
    // empty MaxIter, which gives the same message as 0.
    const struct {
        const char* maxIter;
        const char* jx;
        const char* message;
    } cases[] = {{"0", "-0.5", "Invalid floating point operation."},
                 {"30", "abc", "'abc' is not a valid floating point value."},
                 {"", "-0.5", "Invalid floating point operation."}};
    for (const auto& c : cases) {
        errors.clear();
        form->maxIterEdit->setText(c.maxIter);
        form->originXEdit->setText(c.jx);
        selectType(kJulia);
        clickRender();
        EXPECT_EQ(errors, QStringList{c.message}) << c.maxIter << " " << c.jx;
        // The title shows processing while a render runs, so this checks that the failed one has
        // put it back.
        EXPECT_EQ(form->windowTitle(), "Fractal");
        EXPECT_EQ(picture(), before);
    }
}

// Above the real axis, where the ball tier has nothing to prove, and inside the set, so that at
// MaxIter 500,000 each pixel takes as long as its orbit does: a render of seconds on many cores.
class LongDeepRender : public DeepMode {
  protected:
    void SetUp() override {
        // The base makes the window, so it goes first. The first two renders use MaxIter 100 to be
        // quick. The long count is entered last and takes effect with the next render, which the
        // test itself starts.
        DeepMode::SetUp();
        form->deepBox->setChecked(true);
        form->maxIterEdit->setText("100");
        clickRender();
        form->beginDrag(170, 60);
        form->endDrag(330, 180);
        before = picture().copy();
        form->maxIterEdit->setText("500000");
    }
    // Renders the view on screen, and once it runs, what, which is to stop the render.
    void renderMeanwhile(std::function<void()> what) {
        // render() blocks until the render ends but lets events through, so the timer can fire
        // inside it. If the render is over before a tick sees it, what is never called, and the
        // flags the tests set in it stay false.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
            if (!rendering())
                return;
            // Stopped before what runs, because what waits in event loops of its own, and another
            // tick there would call it a second time.
            poll.stop();
            what();
        });
        poll.start(10);
        form->render();
    }
    // The window title is the sign that a render is under way, so the tests depend on its exact
    // text.
    bool rendering() const { return form->windowTitle() == "Fractal --- processing"; }
    // Every pixel is one a render drew: counts' colours have no blue.
    bool covered() const {
        const QImage& shown = form->picture->image();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (qBlue(shown.pixel(x, y)) != 0)
                    return false;
        return true;
    }
    QImage before;
};

TEST_F(LongDeepRender, ShowsItsPictureAsItGoesAndEscGoesBackToTheOneBefore) {
    bool seen = false, stillRunning = false;
    renderMeanwhile([&] {
        seen = QTest::qWaitFor([&] { return picture() != before; }, 120000);
        // Read before Esc, to prove that the picture changed while the render was still going and
        // not because it had finished.
        stillRunning = rendering();
        QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    });
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(errors, QStringList{});
}

// The band is drawn over the picture so far at once, and stays over the pictures after it; the
// release renders the band's view of the view being rendered, as fractal-render draws it.
TEST_F(LongDeepRender, ADragMeanwhileShowsItsBandAndReplacesTheRender) {
    const DeepView start = form->deepView;
    // The events go to the window's handle, as real ones do, so picture coordinates are turned
    // into window coordinates first.
    const QPoint from = form->picture->mapTo(form.get(), QPoint(100, 80));
    const QPoint to = form->picture->mapTo(form.get(), QPoint(300, 240));
    bool bandShown = false;
    renderMeanwhile([&] {
        // The check of the band reads blue values, which mean something only once counts lie
        // everywhere under it. Without Esc on failure, the long render would run to its end.
        if (!QTest::qWaitFor([&] { return covered(); }, 120000)) {
            ADD_FAILURE() << "the picture was never covered";
            QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
            return;
        }
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(form->windowHandle(), to);
        // This copy already has the band, drawn by the move itself. The wait below is for a later
        // frame of the render, which must not wipe it out.
        const QImage changed = picture().copy();
        // A frame after the move has the band too: its outline is inverted, blue where no count is.
        EXPECT_TRUE(QTest::qWaitFor([&] { return picture() != changed || !rendering(); }, 120000));
        // The band has corners (100, 80) and (300, 240). Blue 0 inverts to 0xFF on the top edge at
        // (200, 80) and the left edge at (100, 160), and stays 0 inside at (200, 160) and just
        // above at (200, 79).
        bandShown = rendering() && qBlue(picture().pixel(200, 80)) == 0xFF &&
                    qBlue(picture().pixel(100, 160)) == 0xFF &&
                    qBlue(picture().pixel(200, 160)) == 0 && qBlue(picture().pixel(200, 79)) == 0;
        // The release starts a new render, which reads this smaller count and so ends quickly.
        form->maxIterEdit->setText("200");
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, to);
    });
    EXPECT_TRUE(bandShown);
    // The replacement render may still be to come or under way when renderMeanwhile returns, so
    // the view and picture are compared only after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rendering() && !form->drag.dragging; }, 120000));
    DeepView expected = start;
    zoomTo(expected, 100, 80, 300, 240);
    EXPECT_EQ(viewText(form->deepView), viewText(expected));
    EXPECT_EQ(commandPicture(copiedCommand()), encodeBmp(picture()));
    EXPECT_EQ(errors, QStringList{});
}

TEST_F(LongDeepRender, APanMeanwhileMovesThePictureSoFarAndReplacesTheRender) {
    const DeepView start = form->deepView;
    const QPoint from = form->picture->mapTo(form.get(), QPoint(200, 150));
    const QPoint to = form->picture->mapTo(form.get(), QPoint(260, 110));
    bool moved = false;
    renderMeanwhile([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return picture() != before; }, 120000));
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, Qt::ControlModifier, from);
        const QImage shown = picture().copy();
        QTest::mouseMove(form->windowHandle(), to);
        // The pointer went 60 right and 40 up, so what was at (0, 40) is now at (60, 0). The part
        // still on screen is 500 - 60 by 400 - 40, or 440 by 360.
        moved = rendering() && picture().copy(60, 0, 440, 360) == shown.copy(0, 40, 440, 360);
        form->maxIterEdit->setText("200");
        QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, Qt::ControlModifier, to);
    });
    EXPECT_TRUE(moved);
    // An idle window alone could be the pause between the stopped render and the new one, so the
    // wait also asks for a changed view.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !rendering() && viewText(form->deepView) != viewText(start); }, 120000));
    DeepView expected = start;
    // The picture followed the pointer by (60, -40), so the view moves the opposite way, by (-60,
    // 40).
    zoomTo(expected, movedBy(-60, 40, 1));
    EXPECT_EQ(viewText(form->deepView), viewText(expected));
    EXPECT_EQ(commandPicture(copiedCommand()), encodeBmp(picture()));
    EXPECT_EQ(errors, QStringList{});
}

// Esc during a drag stops the render; the band goes on over the picture before it.
TEST_F(LongDeepRender, EscDuringADragKeepsItsBandOverThePictureBefore) {
    const QPoint from = form->picture->mapTo(form.get(), QPoint(100, 80));
    const QPoint to = form->picture->mapTo(form.get(), QPoint(300, 240));
    renderMeanwhile([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return picture() != before; }, 120000));
        QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(form->windowHandle(), to);
        QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    });
    // The expected picture is the earlier one with the band drawn by the window's own rectangle
    // routine, so both the restored pixels and the inverted outline must match.
    QImage banded = before.copy();
    drawRectangle(banded, {100, 80}, {300, 240}, PenMode::NotXor);
    EXPECT_EQ(picture(), banded);
    // The drag outlived Esc, so the release still zooms and renders. A small count keeps that
    // short, and the wait lets it end before the window is destroyed.
    form->maxIterEdit->setText("100");
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, to);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->drag.dragging && !rendering(); }, 120000));
}
