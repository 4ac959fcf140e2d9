// The column dialog "销售信息显示设置" offscreen: it edits the form's list in
// place, its buttons follow the selected row, every button pressed, its picture.

#include <gtest/gtest.h>

#include <QDir>
#include <QListWidget>
#include <QPushButton>

#include "QtTestApp.h"
#include "UIOrderHandlerTitleSetting.h"

namespace qor {
namespace {

class UIOrderHandlerTitleSettingTest : public ::testing::Test {
protected:
    // Every test needs the application object before any widget is built.
    void SetUp() override { platform::testing::EnsureApplication(); }
};

TEST_F(UIOrderHandlerTitleSettingTest, ChecksAndMovesEditTheListInPlace) {
    TOrderTitleInfoList list = DefaultOrderTitleInfoList();
    list.Find("EMail")->Shown = false;
    // The dialog holds the caller's list, so checking and moving rows change list directly and no
    // copy is made.
    TUIOrderHandlerTitleSetting dialog(list);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString("销售信息显示设置"));
    QListWidget* rows = dialog.List();
    ASSERT_EQ(rows->count(), kOrderTitleCount);
    EXPECT_EQ(rows->item(0)->text(), QString("订单编号"));
    // EMail is column index 20, so its row starts unchecked while its neighbour stays checked.
    EXPECT_EQ(rows->item(20)->checkState(), Qt::Unchecked);
    EXPECT_EQ(rows->item(19)->checkState(), Qt::Checked);

    // No row chosen: neither move is offered.
    EXPECT_FALSE(dialog.UpButton()->isEnabled());
    EXPECT_FALSE(dialog.DownButton()->isEnabled());
    struct Case {
        int row;
        bool up, down;
    };
    // The first row cannot move up and the last cannot move down; any row between allows both.
    for (const Case& c : {Case{0, false, true}, Case{12, true, true}, Case{25, true, false}}) {
        rows->setCurrentRow(c.row);
        EXPECT_EQ(dialog.UpButton()->isEnabled(), c.up) << c.row;
        EXPECT_EQ(dialog.DownButton()->isEnabled(), c.down) << c.row;
    }

    // Unchecking a row updates Shown in the list at once, before any button is pressed.
    rows->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(list.Find("OrderFrom")->Shown);
    rows->item(20)->setCheckState(Qt::Checked);
    EXPECT_TRUE(list.Find("EMail")->Shown);

    rows->setCurrentRow(25);
    // Up swaps the row with the one above it, both in the list and on screen, and the selection
    // follows the moved row.
    dialog.UpButton()->click();
    EXPECT_EQ(list[24].Key, "ShippingComment");
    EXPECT_EQ(list[25].Key, "Description");
    EXPECT_EQ(rows->currentRow(), 24);
    EXPECT_EQ(rows->item(24)->text(), QString("备注"));
    rows->setCurrentRow(0);
    dialog.DownButton()->click();
    EXPECT_EQ(list[0].Key, "OrderFrom");
    EXPECT_EQ(list[1].Key, "OrderCode");
    // OrderFrom was unchecked above, so its row still shows unchecked after moving to row 0.
    EXPECT_EQ(rows->item(0)->checkState(), Qt::Unchecked);  // the flag travels with its row
}

TEST_F(UIOrderHandlerTitleSettingTest, OkAndCloseEndTheDialogAndItFitsTheScreen) {
    struct Case {
        // A pointer to the accessor lets the same loop press OK and Close.
        QPushButton* (TUIOrderHandlerTitleSetting::*button)() const;
        int result;
    };
    for (const Case& c : {Case{&TUIOrderHandlerTitleSetting::OkButton, QDialog::Accepted},
                          Case{&TUIOrderHandlerTitleSetting::CloseButton, QDialog::Rejected}}) {
        TOrderTitleInfoList list = DefaultOrderTitleInfoList();
        TUIOrderHandlerTitleSetting dialog(list);
        dialog.show();
        (dialog.*c.button)()->click();
        EXPECT_FALSE(dialog.isVisible());
        // OK accepts and Close rejects; both hide the dialog.
        EXPECT_EQ(dialog.result(), c.result);
    }
    TOrderTitleInfoList list = DefaultOrderTitleInfoList();
    list.Find("OrderFrom")->Shown = false;
    TUIOrderHandlerTitleSetting dialog(list);
    // A selected row makes the snapshot show the move buttons enabled.
    dialog.List()->setCurrentRow(3);
    dialog.adjustSize();
    EXPECT_LE(dialog.width(), 1366);
    EXPECT_LE(dialog.height(), 768);
    QDir().mkpath(QOR_SNAPSHOT_DIR);
    EXPECT_TRUE(platform::testing::WithTitleBar(dialog).save(QOR_SNAPSHOT_DIR "/UIOrderHandlerTitleSetting.png"));
}

}  // namespace
}  // namespace qor
