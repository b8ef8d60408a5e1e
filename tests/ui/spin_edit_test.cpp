/*
 * Drives the spin edit as a user would, with buttons, keys, composed input and the clipboard, and
 * compares the text it then holds. Stepping reads the text as a 32-bit number and writes the
 * result back, while typing passes a character filter that pasting and setText go round. The
 * fixture sets a comma as decimal separator, which decides the one separator that typing accepts.
 */
#include "controls/spin_edit.h"
#include "platform/number_text.h"
#include "tests/support/decimal_separator.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace fractal;

class SpinEditTest : public testing::Test {
  protected:
    SpinEditTest() {
        spin.show();
        spin.resize(57, 26);
    }
    // The order matters: the separator is in place before the control is built, and spin, declared
    // after its parent window, is destroyed first, so the window does not delete a member.
    testsupport::DecimalSeparator comma{u','};
    QWidget window;
    SpinEdit spin{&window};
};

TEST_F(SpinEditTest, StepsWrapAtTheEndsOf32Bits) {
    // Text that is no number counts as 0, so "abc" steps to 1 or -1. A leading $ means
    // hexadecimal: $10 is 16, and one step gives 17.
    const struct {
        const char* text;
        int delta;
        const char* result;
    } cases[] = {
        {"30", 1, "31"},
        {"30", -1, "29"},
        {"2147483647", 1, "-2147483648"},
        {"-2147483648", -1, "2147483647"},
        {"abc", 1, "1"},
        {"abc", -1, "-1"},
        {"", 1, "1"},
        {"$10", 1, "17"},
    };
    for (const auto& c : cases) {
        spin.setText(c.text);
        spin.step(c.delta);
        EXPECT_EQ(spin.text(), c.result) << c.text << " " << c.delta;
    }
}

TEST_F(SpinEditTest, ButtonsAndArrowKeysStep) {
    spin.setText("2147483647");
    QTest::mouseClick(spin.upButton(), Qt::LeftButton);
    EXPECT_EQ(spin.text(), "-2147483648");
    QTest::mouseClick(spin.downButton(), Qt::LeftButton);
    EXPECT_EQ(spin.text(), "2147483647");
    QTest::keyClick(spin.lineEdit(), Qt::Key_Down);
    EXPECT_EQ(spin.text(), "2147483646");
    QTest::keyClick(spin.lineEdit(), Qt::Key_Up);
    EXPECT_EQ(spin.text(), "2147483647");
    EXPECT_EQ(spin.upButton()->autoRepeatDelay(), 400);
    EXPECT_EQ(spin.upButton()->autoRepeatInterval(), 100);
    EXPECT_TRUE(spin.downButton()->autoRepeat());
}

TEST_F(SpinEditTest, TypingTakesDigitsSignsAndTheSeparatorOnly) {
    spin.setText("");
    // Refused here are the letters, the space, the $ and the point, as the separator is a comma.
    // The order of signs and digits is not checked.
    QTest::keyClicks(spin.lineEdit(), "1a2 +-,.x$9");
    EXPECT_EQ(spin.text(), "12+-,9");
    QSignalSpy returns(spin.lineEdit(), &QLineEdit::returnPressed);
    QTest::keyClick(spin.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(returns.count(), 0);
    QTest::keyClick(spin.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(spin.text(), "12+-,");
}

TEST_F(SpinEditTest, EditingKeysEditAndOtherCharactersAreRefused) {
    spin.setText("1234");
    QLineEdit* edit = spin.lineEdit();
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(spin.text(), "134");
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(spin.text(), "13");
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(spin.text(), "3");

    // Characters beyond the Basic Multilingual Plane, typed or composed, are refused.
    QKeyEvent emoji(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUcs4(U"\U0001F600"));
    QApplication::sendEvent(edit, &emoji);
    QInputMethodEvent composed;
    composed.setCommitString(QString::fromUcs4(U"\U0001F600"));
    QApplication::sendEvent(edit, &composed);
    // The last Backspace left the cursor before the 3, so the committed 7 lands in front of it:
    // 73.
    QInputMethodEvent composedDigit;
    composedDigit.setCommitString("7");
    QApplication::sendEvent(edit, &composedDigit);
    EXPECT_EQ(spin.text(), "73");
}

TEST_F(SpinEditTest, PastedTextIsNotFilteredAndTextStaysAsTyped) {
    spin.setText("");
    QApplication::clipboard()->setText(" 1x ");
    QTest::keyClick(spin.lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin.text(), " 1x ");
    // The pasted text stays visible although it does not read as a number; its value is then 0.
    // Leading spaces alone do no harm, as the 42 below shows.
    EXPECT_EQ(spin.value(), 0);
    spin.lineEdit()->clearFocus();
    EXPECT_EQ(spin.text(), " 1x ");
    spin.setText("  42");
    EXPECT_EQ(spin.value(), 42);
}
