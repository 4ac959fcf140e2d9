/*
 * Tests the dialog functions against a RecordingDialogService. The fixture installs a fresh
 * recorder through ScopedDialogService for each test. The tests then call the Show functions and
 * compare the logged kind, text and caption, the scripted confirm answers and Clear. They also
 * check that nested scopes restore the earlier service and that, with no scope, a console fallback
 * refuses confirms.
 */
#include <gtest/gtest.h>

#include <memory>

#include "QORDialog.h"
#include "RecordingDialogService.h"

using namespace qor::platform;

namespace {

class DialogsTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingDialogService> rec = std::make_shared<RecordingDialogService>();
    // Declared after rec because members are built in declaration order, and the scope needs the
    // recorder to exist.
    ScopedDialogService scope{rec};
};

TEST_F(DialogsTest, EveryFunctionReachesTheServiceWithKindTextAndCaption) {
    ShowPromptMessage("已保存", kCaptionPrompt);
    ShowWarningMessage("座位已被锁定", kCaptionWarning);
    ShowErrorMessage("第一行\r\n第二行", kCaptionError);
    ShowConfirmMessage("确定取消订单吗？", kCaptionConfirm);
    ShowHelpWindow("UIProductShow");
    ShowMessage("已取消政府补贴订单");

    // The captions are the texts of the kCaption constants. The text keeps its CR LF here, because
    // the recorder stores it verbatim.
    const std::vector<DialogRecord> expected = {
        {DialogKind::Prompt, "已保存", "操作提示"},
        {DialogKind::Warning, "座位已被锁定", "警告"},
        {DialogKind::Error, "第一行\r\n第二行", "错误"},
        {DialogKind::Confirm, "确定取消订单吗？", "请确认"},
        {DialogKind::Help, "UIProductShow", ""},
        {DialogKind::Message, "已取消政府补贴订单", ""},
    };
    EXPECT_EQ(rec->Records(), expected);
    EXPECT_EQ(rec->RecordsOf(DialogKind::Warning).size(), 1u);
    EXPECT_EQ(rec->Last().kind, DialogKind::Message);
}

TEST_F(DialogsTest, ConfirmAnswersFromTheScriptInOrderThenTheDefault) {
    rec->ScriptConfirms({IDYES, IDNO, IDYES});
    EXPECT_EQ(ShowConfirmMessage("1", kCaptionConfirm), IDYES);
    EXPECT_EQ(ShowConfirmMessage("2", kCaptionConfirm), IDNO);
    EXPECT_EQ(ShowConfirmMessage("3", kCaptionConfirm), IDYES);
    // The script is used up after three answers, so the fourth call gets the default.
    EXPECT_EQ(ShowConfirmMessage("4", kCaptionConfirm), IDNO) << "the default is No";

    rec->SetDefaultConfirm(IDYES);
    EXPECT_EQ(ShowConfirmMessage("5", kCaptionConfirm), IDYES);
    rec->ScriptConfirm(IDNO);
    // A scripted answer wins over the default until it is used up. The next call falls back to
    // IDYES.
    EXPECT_EQ(ShowConfirmMessage("6", kCaptionConfirm), IDNO);
    EXPECT_EQ(ShowConfirmMessage("7", kCaptionConfirm), IDYES);
    // Counts all seven calls, because Confirm logs the box whether the answer came from the script
    // or the default.
    EXPECT_EQ(rec->RecordsOf(DialogKind::Confirm).size(), 7u);
}

TEST_F(DialogsTest, ClearForgetsRecordsAndScript) {
    rec->ScriptConfirm(IDYES);
    ShowPromptMessage("x", kCaptionPrompt);
    rec->Clear();
    EXPECT_TRUE(rec->Empty());
    EXPECT_THROW(rec->Last(), std::out_of_range);
    // The IDYES scripted before Clear is gone, so this call gets the default IDNO.
    EXPECT_EQ(ShowConfirmMessage("y", kCaptionConfirm), IDNO);
}

TEST(DialogServiceScope, RestoresTheEarlierServiceAndFallsBackToTheConsole) {
    auto outer = std::make_shared<RecordingDialogService>();
    {
        ScopedDialogService a(outer);
        auto inner = std::make_shared<RecordingDialogService>();
        {
            ScopedDialogService b(inner);
            ShowPromptMessage("inner", kCaptionPrompt);
        }
        // Scope b is gone by now, so this prompt reaches the outer recorder.
        ShowPromptMessage("outer", kCaptionPrompt);
        EXPECT_EQ(inner->Records().size(), 1u);
        EXPECT_EQ(inner->Last().text, "inner");
    }
    ASSERT_EQ(outer->Records().size(), 1u);
    EXPECT_EQ(outer->Last().text, "outer");

    // Without a service of ours the console one refuses: a confirm never goes on by itself.
    testing::internal::CaptureStderr();
    // Both scopes have ended here. The expected results are that the box's caption and text go to
    // stderr and that the answer is No.
    EXPECT_EQ(ShowConfirmMessage("删除吗？", kCaptionConfirm), IDNO);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("请确认"), std::string::npos);
    EXPECT_NE(err.find("删除吗？"), std::string::npos);
    // The outer recorder is no longer installed, so it logs nothing more.
    EXPECT_EQ(outer->Records().size(), 1u);
}

}  // namespace
