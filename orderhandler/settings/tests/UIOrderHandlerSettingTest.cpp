// The settings dialog "设置选项" offscreen: what it shows from the file, how
// its drop-downs drive each other, every button pressed, and its picture.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTimeEdit>

#include <memory>
#include <string>

#include "Clock.h"
#include "IniFile.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "TestFiles.h"
#include "UIOrderHandlerSetting.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::RecordingDialogService;
using platform::ScopedDialogService;
using platform::testing::TempDir;
using platform::testing::WriteBytes;

// PrinterBox puts an empty entry first, so index 1 here is "Front-Desk" and index 2 is the second
// printer.
const QStringList kPrinters{"Front-Desk", "配送单打印机"};

// Each test gets its own temp dir and a fixed clock. Message boxes are recorded instead of shown,
// because a recording service is installed for the fixture's lifetime.
class UIOrderHandlerSettingTest : public ::testing::Test {
protected:
    void SetUp() override { platform::testing::EnsureApplication(); }
    std::string File() const { return dir_.File("CONFIGURE.CONF"); }
    // The period section is written raw. The printer goes through TIniFile so it is stored in the
    // file's own encoding.
    void Store(const std::string& period, const std::string& printer) {
        WriteBytes(File(), "[OrderTimePeriodInOrderHandler]\n" + period);
        TIniFile(File()).WriteString("OrderShippingList", "PrinterName", printer);  // the file is GBK
    }
    // "<missing>" marks an absent key, so "not written" can be told apart from an empty value.
    std::string Key(const char* section, const char* key) const {
        return TIniFile(File()).ReadString(section, key, "<missing>");
    }
    TempDir dir_;
    std::shared_ptr<RecordingDialogService> recorder_ = std::make_shared<RecordingDialogService>();
    // This reference relies on recorder_ being declared, and so built, before it.
    RecordingDialogService& dialogs_ = *recorder_;
    ScopedDialogService scoped_{recorder_};
    ScopedClock clock_{EncodeDateTime(2026, 3, 10, 14, 25, 0)};
};

TEST_F(UIOrderHandlerSettingTest, ShowsTheStoredWindowAndPrinter) {
    Store("BeginOrderTimeKind=TodayBefore\nBeginOrderDates=3\nBeginOrderTime=08:00:00\n"
          "EndOrderTimeKind=Today\nEndOrderDates=0\nEndOrderTime=18:00:00\n",
          "配送单打印机");
    TUIOrderHandlerSetting dialog(kPrinters, File());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QString("设置选项"));
    // A stored "TodayBefore" window shows as the custom choice, with its kind and day count filled
    // in.
    EXPECT_EQ(dialog.OrderTimeBox()->currentText(), QString("自定义"));
    EXPECT_EQ(dialog.KindBox(true)->currentText(), QString("提前"));
    EXPECT_EQ(dialog.DaysBox(true)->currentText(), QString("3天"));
    EXPECT_EQ(dialog.TimeEdit(true)->time(), QTime(8, 0, 0));
    EXPECT_TRUE(dialog.DaysBox(true)->isVisible());
    EXPECT_EQ(dialog.KindBox(false)->currentText(), QString("当天"));
    // An end kind of the same day needs no day count, so only its time edit is shown.
    EXPECT_FALSE(dialog.DaysBox(false)->isVisible());
    EXPECT_TRUE(dialog.TimeEdit(false)->isVisible());
    EXPECT_EQ(dialog.TimeEdit(false)->time(), QTime(18, 0, 0));
    EXPECT_EQ(dialog.PrinterBox()->itemText(0), QString());
    EXPECT_EQ(dialog.PrinterBox()->currentText(), QString("配送单打印机"));
    // Opening the dialog from a sound file shows no message.
    EXPECT_TRUE(dialogs_.Empty());
}

TEST_F(UIOrderHandlerSettingTest, OrderTimeChoiceSetsBothKindsAndTheirVisibility) {
    // No file is stored here, so the dialog starts from its own defaults.
    TUIOrderHandlerSetting dialog(kPrinters, File());
    dialog.show();
    dialog.OrderTimeBox()->setCurrentIndex(1);  // 无限制
    for (bool begin : {true, false}) {
        // Choosing no limit forces both kinds to no limit, disables them and hides the day and
        // time edits.
        EXPECT_EQ(dialog.KindBox(begin)->currentText(), QString("无限制")) << begin;
        EXPECT_FALSE(dialog.KindBox(begin)->isEnabled()) << begin;
        EXPECT_FALSE(dialog.DaysBox(begin)->isVisible()) << begin;
        EXPECT_FALSE(dialog.TimeEdit(begin)->isVisible()) << begin;
    }
    dialog.OrderTimeBox()->setCurrentIndex(0);  // 自定义
    // Going back to the custom choice restores the defaults: begin one day ahead, end on the same
    // day.
    EXPECT_EQ(dialog.KindBox(true)->currentText(), QString("提前"));
    EXPECT_EQ(dialog.DaysBox(true)->currentText(), QString("1天"));
    EXPECT_EQ(dialog.KindBox(false)->currentText(), QString("当天"));
    EXPECT_TRUE(dialog.KindBox(true)->isEnabled());
    EXPECT_TRUE(dialog.KindBox(false)->isEnabled());
    EXPECT_TRUE(dialog.TimeEdit(false)->isVisible());
    EXPECT_FALSE(dialog.DaysBox(false)->isVisible());
}

TEST_F(UIOrderHandlerSettingTest, OkRefusesABackwardWindowAndAMissingPrinterAndStaysOpen) {
    struct Case {
        const char* name;
        int beginKind, beginHour, endKind, endHour, printer;
        DialogRecord shown;
        const char* beginKindAfter;
    };
    const Case cases[] = {
        {"begin not before end", 1, 18, 1, 8, 1,
         {DialogKind::Error, "订单创建时间段设置不正确，可能是起始时间大于或等于截止时间引起的！", "错误"},
         "<missing>"},
        {"no printer", 0, 8, 1, 18, 0, {DialogKind::Prompt, "请设置配送单打印机名称！", "操作提示"}, "TodayBefore"},
    };
    for (const Case& c : cases) {
        // The file is removed and the recorder cleared so each case starts with no file and Last()
        // is this case's message.
        std::remove(File().c_str());
        dialogs_.Clear();
        TUIOrderHandlerSetting dialog(kPrinters, File());
        dialog.show();
        dialog.KindBox(true)->setCurrentIndex(c.beginKind);
        dialog.TimeEdit(true)->setTime(QTime(c.beginHour, 0));
        dialog.KindBox(false)->setCurrentIndex(c.endKind);
        dialog.TimeEdit(false)->setTime(QTime(c.endHour, 0));
        dialog.PrinterBox()->setCurrentIndex(c.printer);
        dialog.OkButton()->click();
        EXPECT_TRUE(dialog.isVisible()) << c.name;
        // A refused OK leaves the dialog open with no result set.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.name;
        ASSERT_FALSE(dialogs_.Empty()) << c.name;
        EXPECT_EQ(dialogs_.Last(), c.shown) << c.name;
        EXPECT_EQ(Key("OrderTimePeriodInOrderHandler", "BeginOrderTimeKind"), c.beginKindAfter) << c.name;
    }
}

TEST_F(UIOrderHandlerSettingTest, OkSavesAndClosesCancelLeavesTheFile) {
    {
        TUIOrderHandlerSetting dialog(kPrinters, File());
        dialog.show();
        dialog.OrderTimeBox()->setCurrentIndex(1);
        dialog.PrinterBox()->setCurrentIndex(2);
        dialog.CancelButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        // Cancel writes nothing, even after both drop-downs were changed.
        EXPECT_EQ(Key("OrderShippingList", "PrinterName"), "<missing>");
    }
    TUIOrderHandlerSetting dialog(kPrinters, File());
    dialog.show();
    dialog.OrderTimeBox()->setCurrentIndex(1);
    dialog.PrinterBox()->setCurrentIndex(2);
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs_.Empty());
    EXPECT_EQ(Key("OrderTimePeriodInOrderHandler", "BeginOrderTimeKind"), "NoDefine");
    EXPECT_EQ(Key("OrderTimePeriodInOrderHandler", "EndOrderTimeKind"), "NoDefine");
    // With no limit the begin time is written as an empty value, not left out.
    EXPECT_EQ(Key("OrderTimePeriodInOrderHandler", "BeginOrderTime"), "");
    EXPECT_EQ(Key("OrderShippingList", "PrinterName"), "配送单打印机");
    EXPECT_EQ(dialog.Setting().PrinterName, "配送单打印机");

    // Opened again it shows what was saved.
    TUIOrderHandlerSetting again(kPrinters, File());
    EXPECT_EQ(again.OrderTimeBox()->currentText(), QString("无限制"));
    EXPECT_FALSE(again.KindBox(true)->isEnabled());
}

TEST_F(UIOrderHandlerSettingTest, EveryButtonHasAHandlerAndTheDialogFitsTheScreen) {
    // An empty period section with a stored printer lets OK succeed without any message.
    Store("", "Front-Desk");
    for (QString caption : {QString("确定"), QString("取消")}) {
        TUIOrderHandlerSetting dialog(kPrinters, File());
        dialog.show();
        QPushButton* button = nullptr;
        // Buttons are found by their caption, so the test checks the buttons the user sees, not
        // the accessors.
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == caption) button = b;
        ASSERT_NE(button, nullptr) << caption.toStdString();
        ASSERT_TRUE(button->isEnabled()) << caption.toStdString();
        button->click();
        EXPECT_FALSE(dialog.isVisible()) << caption.toStdString();
    }
    TUIOrderHandlerSetting dialog(kPrinters, File());
    dialog.adjustSize();
    // The dialog must fit a 1366 by 768 screen. The snapshot directory is created first because
    // save does not create it.
    EXPECT_LE(dialog.width(), 1366);
    EXPECT_LE(dialog.height(), 768);
    QDir().mkpath(QOR_SNAPSHOT_DIR);
    EXPECT_TRUE(platform::testing::WithTitleBar(dialog).save(QOR_SNAPSHOT_DIR "/UIOrderHandlerSetting.png"));
}

}  // namespace
}  // namespace qor
