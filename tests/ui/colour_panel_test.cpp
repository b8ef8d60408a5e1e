// The colour panel: the window's pictures in the colours fractal-render's colour options give.
#include "controls/progress_bar.h"
#include "controls/save_picture_dialog.h"
#include "platform/bmp_file.h"
#include "tests/ui/form_fixture.h"
#include "ui/colour_panel.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QProcess>
#include <QShortcut>
#include <QTemporaryDir>

#include <set>

using namespace fractal;

class ColourPanelTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        previousRunner_ = SavePictureDialog::setRunner([this](SavePictureDialog& d, QWidget*) {
            d.fileName = saveAs;
            return true;
        });
    }
    void TearDown() override {
        SavePictureDialog::setRunner(previousRunner_);
        FormTest::TearDown();
    }

    ColourPanel& panel() { return *form->colourPanel; }
    void openPanel() {
        QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(panel().isVisible());
    }
    void choose(QComboBox* box, const char* text) {
        const int index = box->findText(QString::fromLatin1(text));
        ASSERT_GE(index, 0) << text;
        box->setCurrentIndex(index);
    }
    // What Save Pic writes to a file of this name in the test's folder.
    QByteArray saved(const char* name) {
        saveAs = path(name);
        QTest::mouseClick(form->saveButton, Qt::LeftButton);
        EXPECT_EQ(errors, QStringList{});
        return readAll(saveAs);
    }
    // What fractal-render writes with these options.
    QByteArray rendered(QStringList options, const char* name = "cli.bmp") {
        QProcess render;
        render.start(FRACTAL_RENDER, options << "-o" << path(name));
        EXPECT_TRUE(render.waitForFinished(-1));
        EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        return readAll(path(name));
    }
    // What the copied command writes, run by the shell as it stands, quotes and all.
    QByteArray renderedByShell(const QString& command) {
        const QString head = "fractal-render ", tail = " -o fractal.bmp";
        EXPECT_TRUE(command.startsWith(head) && command.endsWith(tail)) << command.toStdString();
        const QString line = QString(FRACTAL_RENDER) + " " +
                             command.mid(head.size(), command.size() - head.size() - tail.size()) +
                             " -o " + path("shell.bmp");
        QProcess shell;
        shell.start("/bin/sh", {"-c", line});
        EXPECT_TRUE(shell.waitForFinished(-1));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        return readAll(path("shell.bmp"));
    }
    QString viewOption() const { return QString::fromStdString(viewText(form->view)); }
    QString path(const char* name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString saveAs;

  private:
    SavePictureDialog::Runner previousRunner_;
};

TEST_F(ColourPanelTest, CtrlKOpensAPanelBesideTheWindowThatTheKeyboardAndAScreenReaderReach) {
    EXPECT_FALSE(panel().isVisible());
    std::set<QKeySequence> keys;
    for (const QShortcut* shortcut : form->findChildren<QShortcut*>())
        EXPECT_TRUE(keys.insert(shortcut->key()).second)
            << shortcut->key().toString().toStdString();
    EXPECT_TRUE(keys.count(QKeySequence(Qt::CTRL | Qt::Key_K)));

    openPanel();
    EXPECT_FALSE(panel().isModal());
    EXPECT_TRUE(panel().windowFlags().testFlag(Qt::Tool));
    QTRY_COMPARE(QApplication::activeWindow(), &panel());
    // A combo box's name is its choice on Linux, and its label names it, as a reader hears it.
    struct Heard {
        const char* role;
        QString name;
        QString label;
    };
    const Heard heard[] = {{"colouringChoice", "Default rule", "Colouring:"},
                           {"paletteChoice", "None", "Palette:"},
                           {"openPaletteButton", "Open palette file", ""},
                           {"densityBox", "Density", "Density:"},
                           {"offsetBox", "Offset", "Offset:"},
                           {"closeButton", "Close", ""}};
    for (const Heard& expected : heard) {
        auto* widget = panel().findChild<QWidget*>(expected.role);
        ASSERT_NE(widget, nullptr) << expected.role;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        EXPECT_EQ(accessible->text(QAccessible::Name), expected.name) << expected.role;
        QString label;
        for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
            label = other->text(QAccessible::Name);
        EXPECT_EQ(label, expected.label) << expected.role;
    }
    // The cycle means nothing to the window's own colours: it is reached once a palette colours.
    EXPECT_FALSE(panel().densityBox->isEnabled());
    panel().colouringChoice->setFocus();
    QTest::keyClick(panel().colouringChoice, Qt::Key_Down);
    EXPECT_TRUE(panel().choice().smooth);
    QStringList reached{QApplication::focusWidget()->objectName()};
    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        // A spin box hands the keyboard to its own line edit.
        reached << (focused->objectName().isEmpty() ? focused->parentWidget()->objectName()
                                                    : focused->objectName());
    }
    EXPECT_EQ(reached, (QStringList{"colouringChoice", "paletteChoice", "openPaletteButton",
                                    "densityBox", "offsetBox", "closeButton"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!panel().isVisible());
}

// The same options given to fractal-render by hand, and the copied command run by the shell,
// write the bytes Save Pic writes; the PNG too, location included.
TEST_F(ColourPanelTest, SmoothAndAPaletteColourThePictureAsTheCommandWithThoseOptions) {
    selectType(kJulia);
    form->maxIterEdit->setText("100");
    clickRender();
    zoom(100, 80, 300, 240);
    const QImage windowColours = picture();
    openPanel();
    choose(panel().colouringChoice, "Smooth");
    choose(panel().paletteChoice, "fire");
    panel().densityBox->setValue(12);
    EXPECT_NE(picture(), windowColours);
    EXPECT_TRUE(form->picture->accessibleDescription().endsWith(
        ", MaxIter 100, magnified \u00d72.5, coloured smoothly by the fire palette"))
        << form->picture->accessibleDescription().toStdString();

    const QString command = copiedCommand();
    EXPECT_TRUE(command.endsWith(" --colour smooth --palette fire --density 12 -o fractal.bmp"))
        << command.toStdString();
    const QStringList options{"--type",   "julia",  "--maxiter", "100",  "--view",    viewOption(),
                              "--colour", "smooth", "--palette", "fire", "--density", "12"};
    const QByteArray bmp = saved("window.bmp");
    EXPECT_EQ(bmp.size(), 800054);
    EXPECT_EQ(bmp, rendered(options));
    EXPECT_EQ(bmp, renderedByShell(command));
    EXPECT_EQ(bmp, encodeBmp(picture()));
    EXPECT_EQ(saved("window.png"), rendered(options, "cli.png"));
    EXPECT_EQ(errors, QStringList{});
}

// A change colours the counts on screen again: MaxIter changed since shows nothing of itself
// until a pass is needed, as smooth colouring needs the fractions the last pass did not keep.
TEST_F(ColourPanelTest, ChangesColourTheCountsOnScreenAgainAndRenderOnlyForWhatTheyLack) {
    openPanel();
    choose(panel().paletteChoice, "ocean");
    EXPECT_EQ(picture().pixel(100, 100), qRgb(255, 255, 255)); // nothing rendered before
    form->maxIterEdit->setText("60");
    clickRender();
    form->maxIterEdit->setText("200");
    // A number typed counts once it is complete, on Enter.
    panel().densityBox->selectAll();
    QTest::keyClicks(panel().densityBox, "20");
    EXPECT_EQ(panel().choice().density, 64);
    QTest::keyClick(panel().densityBox, Qt::Key_Return);
    EXPECT_EQ(panel().choice().density, 20);
    EXPECT_TRUE(panel().isVisible());
    panel().offsetBox->setValue(5);
    EXPECT_EQ(encodeBmp(picture()), rendered({"--maxiter", "60", "--palette", "ocean", "--density",
                                              "20", "--offset", "5"}));
    choose(panel().colouringChoice, "Smooth");
    const QString command = copiedCommand();
    EXPECT_TRUE(command.contains(" --maxiter 200 ")) << command.toStdString();
    EXPECT_EQ(encodeBmp(picture()), rendered({"--maxiter", "200", "--colour", "smooth", "--palette",
                                              "ocean", "--density", "20", "--offset", "5"}));
    EXPECT_EQ(errors, QStringList{});
}

// Back to the default rule and no palette, the picture is the window's own, byte for byte, and
// so is the copied command.
TEST_F(ColourPanelTest, TheDefaultRuleGivesTheWindowsOwnPictureAndCommandBack) {
    selectType(kJulia);
    form->maxIterEdit->setText("100");
    clickRender();
    zoom(120, 80, 220, 160);
    const QImage own = windowPicture(form->view, kJulia, 100);
    ASSERT_EQ(picture(), own);
    const QString ownCommand = copiedCommand();
    EXPECT_FALSE(ownCommand.contains("--colour") || ownCommand.contains("--palette"));

    openPanel();
    choose(panel().paletteChoice, "grey");
    EXPECT_NE(picture(), own);
    EXPECT_TRUE(copiedCommand().endsWith(" --palette grey -o fractal.bmp"));
    choose(panel().paletteChoice, "None");
    EXPECT_EQ(picture(), own);
    EXPECT_FALSE(form->picture->accessibleDescription().contains("coloured"));
    EXPECT_EQ(copiedCommand(), ownCommand);
    clickRender();
    EXPECT_EQ(picture(), windowPicture(form->view, kJulia, 100));
    EXPECT_EQ(errors, QStringList{});
}

// A palette file from disk, in deep mode: its own density stays unnamed, its path is quoted for
// the shell; a file that is no palette is reported and changes nothing; the default rule gives
// the deep picture back.
TEST_F(ColourPanelTest, APaletteFileColoursADeepPictureAndTheCommandNamesItForTheShell) {
    const QString file = path("it's warm.txt");
    writeFile(file, "; warm\ndensity 40\n#000000\n#5a0000\n#ff8c00\n#ffffff\n");
    writeFile(path("bad.txt"), "#00000\n");
    form->deepBox->setChecked(true);
    form->maxIterEdit->setText("60");
    clickRender();
    const QImage own = picture();

    openPanel();
    QStringList answers{file, path("bad.txt")};
    panel().choosePaletteFile = [&] { return answers.takeFirst(); };
    QTest::mouseClick(panel().openPaletteButton, Qt::LeftButton);
    EXPECT_EQ(panel().paletteChoice->currentText(), "it's warm.txt");
    EXPECT_EQ(panel().densityBox->value(), 40);
    choose(panel().colouringChoice, "Smooth");
    EXPECT_EQ(form->progressBar->value(), 100); // the pass, then the fractions' replay
    panel().offsetBox->setValue(3);
    EXPECT_NE(picture(), own);

    const QString command = copiedCommand();
    EXPECT_TRUE(command.startsWith("fractal-render --deep "));
    EXPECT_TRUE(command.contains(" --colour smooth --palette '/"));
    EXPECT_TRUE(command.endsWith("'\\''s warm.txt' --offset 3 -o fractal.bmp"))
        << command.toStdString();
    EXPECT_EQ(renderedByShell(command), encodeBmp(picture()));

    const QImage before = picture();
    QTest::mouseClick(panel().openPaletteButton, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("bad.txt")) << errors[0].toStdString();
    EXPECT_EQ(panel().paletteChoice->currentText(), "it's warm.txt");
    EXPECT_EQ(picture(), before);

    // The kept counts in the window's own colours are the deep pass's own picture.
    choose(panel().colouringChoice, "Default rule");
    choose(panel().paletteChoice, "None");
    EXPECT_EQ(picture(), own);
}

// Full screen takes the colours chosen: its picture is the copied command's, size and all.
TEST_F(ColourPanelTest, FullScreenTakesTheColoursChosen) {
    openPanel();
    choose(panel().colouringChoice, "Smooth");
    choose(panel().paletteChoice, "fire");
    clickRender();
    QTest::keyClick(form.get(), Qt::Key_F11);
    ImageControl* full = form->fullScreenPicture();
    ASSERT_TRUE(full);
    QApplication::clipboard()->clear();
    QTest::keyClick(full, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString command = QApplication::clipboard()->text();
    EXPECT_TRUE(command.contains(
        QStringLiteral(" --size %1x%2 ").arg(full->image().width()).arg(full->image().height())))
        << command.toStdString();
    EXPECT_TRUE(command.endsWith(" --colour smooth --palette fire -o fractal.bmp"));
    EXPECT_EQ(renderedByShell(command), encodeBmp(full->image()));
    EXPECT_EQ(errors, QStringList{});
}
