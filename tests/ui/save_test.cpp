/*
 * Checks what Save Pic puts on disk, with a scripted runner standing in for the dialog. SetUp
 * installs the runner, a click on Save Pic calls it, and it logs the name and type it was opened
 * with before it takes the next answer; TearDown puts the previous runner back. The files written
 * are then compared with the encoded picture or with the output of fractal-render. The last two
 * tests open Qt's dialog itself and work it from a timer, because execute does not return while it
 * is open.
 */
#include "controls/save_picture_dialog.h"
#include "platform/bmp_file.h"
#include "tests/ui/form_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace fractal;

// The dialog is scripted: each use answers with the next name and file type, or cancels.
class SavePic : public FormTest {
  protected:
    // Serves both ways: in answers it is what the user would choose, in opened what the dialog
    // offered at the start. The type counts from 1, so 3 is Icons.
    struct Answer {
        QString fileName; // empty: cancel
        int filterIndex = 1;
    };

    void SetUp() override {
        FormTest::SetUp();
        // The runner is shared by the whole process and this one holds the fixture's this, so it
        // has to be taken out again before the fixture goes.
        previousRunner_ = SavePictureDialog::setRunner([this](SavePictureDialog& d, QWidget*) {
            opened.push_back({d.fileName, d.filterIndex});
            // A use beyond the end of the script counts as a cancel, so an unexpected dialog ends
            // at once. A scripted cancel is taken off the list, and the dialog's name and type
            // stay as they were.
            if (answers.empty() || answers.front().fileName.isEmpty()) {
                if (!answers.empty())
                    answers.erase(answers.begin());
                return false;
            }
            d.fileName = answers.front().fileName;
            d.filterIndex = answers.front().filterIndex;
            // Erased last, since the two lines above still read from the front element.
            answers.erase(answers.begin());
            return true;
        });
    }
    void TearDown() override {
        SavePictureDialog::setRunner(previousRunner_);
        FormTest::TearDown();
    }
    void clickSave() { QTest::mouseClick(form->saveButton, Qt::LeftButton); }
    QString path(const char* name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    std::vector<Answer> answers;
    std::vector<Answer> opened;

  private:
    SavePictureDialog::Runner previousRunner_;
};

TEST_F(SavePic, WritesTheSameBytesAsFractalRender) {
    selectType(kJulia);
    form->maxIterEdit->setText("100");
    clickRender();
    answers = {{path("window.bmp")}};
    clickSave();

    QProcess render;
    // No origin is passed, so this also holds the command's default Julia origin to the window's.
    render.start(FRACTAL_RENDER, {"--type", "julia", "--maxiter", "100", "-o", path("cli.bmp")});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0);
    EXPECT_EQ(errors, QStringList{});
    // 500 x 400 pixels of 4 bytes make 800000, after 54 bytes of BMP headers.
    EXPECT_EQ(readAll(path("window.bmp")).size(), 800054);
    EXPECT_EQ(readAll(path("window.bmp")), readAll(path("cli.bmp")));
}

TEST_F(SavePic, BeforeAnyRenderTheBlankFramedPicture) {
    answers = {{path("blank.bmp")}};
    clickSave();
    const QImage saved(path("blank.bmp"));
    ASSERT_FALSE(saved.isNull());
    // QImage's == is false for images of different formats, so the loaded file is first brought to
    // the format of the window's picture.
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), picture());
    EXPECT_EQ(saved.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(saved.pixel(1, 1), qRgb(255, 255, 255));
}

TEST_F(SavePic, ReopensWithTheLastNameAndTypeAndOverwritesWithoutAsking) {
    writeFile(path("picture.ico"), "an older file");
    // Two saves to one name, then a cancel. What opened[1] holds is therefore what the first save
    // left behind for the next dialog.
    answers = {{path("picture.ico"), 3}, {path("picture.ico"), 3}, {}};
    clickSave();
    clickSave();
    clickSave(); // cancelled
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].fileName, "");
    EXPECT_EQ(opened[0].filterIndex, 1);
    EXPECT_EQ(opened[1].fileName, path("picture.ico"));
    EXPECT_EQ(opened[1].filterIndex, 3);
    EXPECT_EQ(readAll(path("picture.ico")), encodeBmp(picture())); // BMP whatever the name
    EXPECT_EQ(errors, QStringList{});
    EXPECT_EQ(SavePictureDialog::filters(),
              (QStringList{"All (*.bmp *.ico *.emf *.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
                           "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}));
}

TEST_F(SavePic, ANameEndingInPngInAnyCaseIsWrittenAsFractalRenderWritesIt) {
    form->maxIterEdit->setText("60");
    clickRender();
    // The end of the name decides, not the type chosen: window.Png comes with type 1 and is still
    // a PNG, while window.png.bmp has .png only in the middle and stays a BMP.
    answers = {{path("window.PNG"), 6}, {path("window.png.bmp")}, {path("window.Png")}};
    clickSave();
    clickSave();
    clickSave();
    QProcess render;
    render.start(FRACTAL_RENDER, {"--maxiter", "60", "-o", path("cli.png")});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0);
    EXPECT_EQ(errors, QStringList{});
    // The escape ends after 89, as P is no hex digit.
    EXPECT_TRUE(readAll(path("window.PNG")).startsWith("\x89PNG"));
    EXPECT_EQ(readAll(path("window.PNG")), readAll(path("cli.png")));
    EXPECT_EQ(readAll(path("window.Png")), readAll(path("cli.png")));
    EXPECT_EQ(readAll(path("window.png.bmp")), encodeBmp(picture()));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1].filterIndex, 6); // the PNG type is remembered as any other
    EXPECT_EQ(SavePictureDialog::types(),
              SavePictureDialog::filters() + QStringList{"PNG (*.png)"});
}

TEST_F(SavePic, CancelWritesNothing) {
    answers = {{}};
    clickSave();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_EQ(errors, QStringList{});
}

TEST_F(SavePic, AFileThatCannotBeCreatedIsReported) {
    writeFile(path("plain"), "not a directory");
    // A path that runs through a plain file fails for any user, whereas missing permissions would
    // not stop root.
    const QString target = path("plain") + "/picture.bmp";
    answers = {{target}};
    clickSave();
    EXPECT_EQ(errors, QStringList{"Cannot create file " + target + "."});
    EXPECT_EQ(readAll(path("plain")), "not a directory");
}

TEST_F(SavePic, AShortWriteIsReportedAndKeepsTheOldFile) {
    writeFile(path("picture.bmp"), "the previous picture");
    answers = {{path("picture.bmp")}};
    {
        // Below the 800054 bytes of the picture, so the write fails partway. The block ends the
        // limit's lifetime before the checks.
        const FileSizeLimit fullDisk(100000);
        clickSave();
    }
    EXPECT_EQ(errors, QStringList{"Stream write error."});
    EXPECT_EQ(readAll(path("picture.bmp")), "the previous picture");
}

TEST_F(SavePic, ALinkKeepsPointingAtThePictureItSavedTo) {
    writeFile(path("target.bmp"), "the previous picture");
    // The target is a relative name, which the link resolves from its own directory. A save that
    // replaced the link with a new file would leave the old bytes in target.bmp.
    ASSERT_TRUE(QFile::link("target.bmp", path("link.bmp")));
    answers = {{path("link.bmp")}};
    clickSave();
    EXPECT_EQ(errors, QStringList{});
    EXPECT_TRUE(QFileInfo(path("link.bmp")).isSymLink());
    EXPECT_EQ(readAll(path("target.bmp")), encodeBmp(picture()));
}

// Qt's own dialog, driven as a user would while it is open.
TEST(SaveDialog, ChoosingAFileTypeKeepsTheTypedName) {
    QTemporaryDir dir;
    QWidget owner;
    SavePictureDialog dialog(&owner);
    QString shownAfterTypeChange;
    // Queued before execute, whose event loop then runs it with the dialog open.
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(open);
        auto* name = open->findChild<QLineEdit*>("fileNameEdit");
        auto* types = open->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(name && types);
        name->setText(dir.filePath("band.bmp"));
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down); // Bitmaps
        QTest::keyClick(types, Qt::Key_Down); // Icons
        shownAfterTypeChange = name->text();
        // Return accepts the dialog, so the name shown was read before this.
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_TRUE(dialog.execute());
    EXPECT_EQ(shownAfterTypeChange.toStdString(), dir.filePath("band.bmp").toStdString());
    EXPECT_EQ(dialog.fileName.toStdString(), dir.filePath("band.bmp").toStdString());
    EXPECT_EQ(dialog.filterIndex, 3);
}

TEST(SaveDialog, OffersPngLast) {
    QWidget owner;
    SavePictureDialog dialog(&owner);
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(open);
        offered = open->nameFilters();
        // Rejecting the dialog lets execute return, with false.
        open->reject();
    });
    EXPECT_FALSE(dialog.execute());
    EXPECT_EQ(offered, SavePictureDialog::types());
    EXPECT_EQ(offered.last(), "PNG (*.png)");
}
