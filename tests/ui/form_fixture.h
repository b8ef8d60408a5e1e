#pragma once

#include "controls/error_box.h"
#include "controls/image_control.h"
#include "controls/picture.h"
#include "controls/spin_edit.h"
#include "engine/render.h"
#include "platform/number_text.h"
#include "tests/support/decimal_separator.h"
#include "tests/support/files.h"
#include "tests/ui/window_picture.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

// A fresh window for each test, shown offscreen, with the error box replaced by a recorder.
class FormTest : public testing::Test {
  protected:
    explicit FormTest(char16_t separator = u'.') : separator_(separator) {}

    void SetUp() override {
        previousPresenter_ =
            fractal::setErrorPresenter([this](const QString& text) { errors << text; });
        form = std::make_unique<fractal::MainWindow>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override {
        form.reset();
        fractal::setErrorPresenter(previousPresenter_);
    }

    void selectType(int type) { form->typeButtons->button(type)->setChecked(true); }
    void clickRender() { QTest::mouseClick(form->renderButton, Qt::LeftButton); }
    // A drag across the picture from (x0, y0) to (x1, y1), as the window takes it.
    void zoom(int x0, int y0, int x1, int y1) {
        form->beginDrag(x0, y0);
        form->endDrag(x1, y1);
    }
    // What Ctrl+Shift+C puts on the clipboard: the command that redraws the picture.
    QString copiedCommand() {
        QApplication::clipboard()->clear();
        QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        return QApplication::clipboard()->text();
    }
    QImage& picture() { return form->picture->image(); }

    QStringList errors;
    std::unique_ptr<fractal::MainWindow> form;

  private:
    testsupport::DecimalSeparator separator_; // made before the window, which reads it
    fractal::ErrorPresenter previousPresenter_;
};
