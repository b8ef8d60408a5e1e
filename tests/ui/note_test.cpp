#include "deep/deep_view.h"
#include "platform/messages.h"
#include "tests/ui/form_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>

using namespace fractal;

// Every view the window cannot show as it is says so over the picture, and to a screen reader.
class Notes : public FormTest {
  protected:
    // The note shown, which a screen reader reads as the alert's name and description.
    QString note() const {
        if (!form->noticeText->isVisible())
            return {};
        EXPECT_EQ(form->noticeText->accessibleName(), form->noticeText->text());
        EXPECT_EQ(form->noticeText->accessibleDescription(), form->noticeText->text());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form->noticeText);
        EXPECT_EQ(face->role(), QAccessible::AlertMessage);
        EXPECT_EQ(face->text(QAccessible::Name), form->noticeText->text());
        return form->noticeText->text();
    }
};

TEST_F(Notes, PastTheFloorEachRenderSaysSo) {
    form->view = View{-0.75, -0.75 + 2e-12, 0.1, 0.1 + 1.6e-12, true};
    zoom(0, 0, 5, 4); // pixels 2e-17 apart, below a double's step at 0.75
    EXPECT_EQ(note(), messages::kPastTheDoubleFloor);
    zoom(0, 0, 400, 300); // still past it
    EXPECT_EQ(note(), messages::kPastTheDoubleFloor);
    EXPECT_EQ(errors, QStringList{});
}

TEST_F(Notes, ADragThatCollapsesASideSaysSoAndAClickDoesNot) {
    form->view = View{-0.75, -0.75 + 1e-14, 0.1, 0.1 + 8e-15, true};
    zoom(0, 0, 2, 2); // 4e-17 wide: both edges round to one double; the height stays
    EXPECT_EQ(form->view.xmin, form->view.xmax);
    EXPECT_NE(form->view.ymin, form->view.ymax);
    EXPECT_EQ(note(), messages::kAxisCollapsed);

    clickRender();
    zoom(120, 80, 120, 80); // a click collapses the view on purpose
    EXPECT_EQ(note(), "");
    zoom(120, 80, 200, 80); // so does a band with no height
    EXPECT_EQ(note(), "");
}

TEST_F(Notes, DeepOffBelowTheFloorThenADragSaysSoEachTime) {
    form->deepBox->setChecked(true);
    form->deepView = *parseDeepView("-0.75,-0.7499999999999999999999999999999955,0.1,"
                                    "0.1000000000000000000000000000000036");
    form->deepView.zoomed = true;
    form->deepBox->setChecked(false);
    EXPECT_EQ(note(), messages::kDeeperThanDoubles);
    zoom(100, 80, 200, 160);
    EXPECT_EQ(note(), messages::kAxisCollapsed);
}

TEST_F(Notes, AMaxIterTooLargeForTheBoxIsNamedInBothModes) {
    for (const bool deep : {false, true}) {
        errors.clear();
        form->deepBox->setChecked(deep);
        form->maxIterEdit->setText("99999999999");
        clickRender();
        EXPECT_EQ(errors, QStringList{"'99999999999' is too large for MaxIter: it takes whole "
                                      "numbers up to 2147483647."})
            << deep;
    }
}
