// Buyer registration on a demo order: one buyer per order or one per seat,
// the dialog's captions and move buttons, the required-field prompts, the
// rows that reach the server with the settlement, and a second run that
// edits the rows of the first.

#include <gtest/gtest.h>

#include <stdexcept>

#include "ClientTestSupport.h"
#include "OrderShowTestSupport.h"
#include "CADBPipe.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::IDNO;
using platform::IDYES;
using platform::TClientDataSet;
using platform::Variant;
using testing::Column;
using testing::TypeCustomer;

// The dialog as the clerk works it: the script runs while the dialog is shown.
class ScriptedClientInfoDialog : public IClientInfoDialog {
public:
    void SetCaption(const std::string& caption) override { captions.push_back(caption); }
    void FocusName() override { ++nameFocused; }
    void SetPriorEnabled(bool enabled) override { priorEnabled = enabled; }
    void SetNextEnabled(bool enabled) override { nextEnabled = enabled; }
    // Runs the clerk's script synchronously in place of a modal loop, then returns whatever
    // CloseDialog last set. A script that never closes therefore yields false.
    bool ShowModal() override {
        shown = true;
        if (clerk) clerk(*this);
        return closedOk;
    }
    // Closing only records the outcome; the script carries on after it, and ShowModal returns once
    // the script ends.
    void CloseDialog(bool ok) override {
        closed = true;
        closedOk = ok;
    }

    // Copied into each fresh record by the factory, so it must be assigned before SetClientInfo.
    std::function<void(ScriptedClientInfoDialog&)> clerk;
    std::vector<std::string> captions;
    int nameFocused = 0;
    // closedOk stays false unless CloseDialog(true) is called, so a run the clerk cancels returns
    // false.
    bool priorEnabled = false, nextEnabled = false, shown = false, closed = false, closedOk = false;
};

// What the module holds and frees after each run; it passes every call on to
// the fixture's record, which the test reads once the run is over.
class ForwardingClientInfoDialog : public IClientInfoDialog {
public:
    // The module owns and frees this object after each run. The record it forwards to is a fixture
    // member, so the results outlive the dialog.
    explicit ForwardingClientInfoDialog(ScriptedClientInfoDialog& record) : record_(record) {}
    void SetCaption(const std::string& caption) override { record_.SetCaption(caption); }
    void FocusName() override { record_.FocusName(); }
    void SetPriorEnabled(bool enabled) override { record_.SetPriorEnabled(enabled); }
    void SetNextEnabled(bool enabled) override { record_.SetNextEnabled(enabled); }
    bool ShowModal() override { return record_.ShowModal(); }
    void CloseDialog(bool ok) override { record_.CloseDialog(ok); }

private:
    ScriptedClientInfoDialog& record_;
};

// The sale dialog's controls with the chain's progress bar.
class ProgressControls : public testing::RecordingControls {
public:
    void SetProgressPosition(int position) override { progress = position; }
    // Stays -1 until the module sets a position, so a later 0 proves the module reset the bar.
    int progress = -1;
};

class ClientRegisterTest : public testing::OrderShowTest {
protected:
    // The module gathered and priced, its seats in cdsSeatInfo, the
    // registration dialog made through the factory.
    void Prepare(TCDTicketOfficeOrderShow& m, const std::string& regType) {
        // Sale policy and sale class SC01 must be applied before registration. A failing
        // SaleClassApply stops the test right here.
        m.SetControls(&progressControls_);
        m.SetUserRegType(regType);
        m.OrderGather();
        m.GetSalePolicy();
        ASSERT_TRUE(m.SaleClassApply("SC01"));
        // Each dialog made resets the record, so captions and flags of an earlier run don't carry
        // over. The clerk script is copied at creation time.
        m.SetClientInfoDialogFactory([this](TCDTicketOfficeOrderShow&) -> std::unique_ptr<IClientInfoDialog> {
            record_ = ScriptedClientInfoDialog();
            record_.clerk = clerk;
            // Always points at the same fixture member; non-null only tells that at least one
            // dialog was made.
            dialog_ = &record_;
            ++dialogsMade_;
            return std::make_unique<ForwardingClientInfoDialog>(record_);
        });
    }
    // The clerk types a name into the current registration row and saves.
    static void TypeAndSave(TCDTicketOfficeOrderShow& m, const std::string& name) {
        // Puts the current registration row into edit and sets NAME. The save action itself posts,
        // checks and moves on.
        TClientDataSet& rows = m.cdsClientInfoBrief();
        rows.Edit();
        rows.FieldByName("NAME").SetAsString(name);
        m.actSaveClientInfoExecute();
    }
    // The seat codes in cdsSeatInfo order, which is the order the registration rows are expected
    // to take.
    std::vector<std::string> SeatCodes(TCDTicketOfficeOrderShow& m) { return Column(m.cdsSeatInfo, "SEATCODE"); }

    std::function<void(ScriptedClientInfoDialog&)> clerk;
    ScriptedClientInfoDialog record_;  // the last dialog's, kept after the module frees it
    ScriptedClientInfoDialog* dialog_ = nullptr;
    int dialogsMade_ = 0;
    ProgressControls progressControls_;
};

TEST_F(ClientRegisterTest, WithoutRegistrationNoDialogIsMade) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 1), [&](TCDTicketOfficeOrderShow& m) {
        // "N", "" and "X" all mean no registration: no dialog is made, and SetClientInfo returns
        // true so the chain goes on.
        for (const char* type : {"N", "", "X"}) {
            Prepare(m, type);
            EXPECT_TRUE(m.SetClientInfo()) << type;
        }
        EXPECT_EQ(dialogsMade_, 0);
        EXPECT_TRUE(m.cdsClientInfoBrief().IsEmpty());
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientRegisterTest, PerOrderOpensWithTheSaleCustomerAndConfirmsAtTheFirstSave) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 2), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m, "O");
        // The third argument is the customer level, expected to appear as CLIENTLEVEL in the
        // registration row.
        TypeCustomer(m, "王小明", "13800000000", "3");
        // Answers the one confirmation that the first save raises.
        dialogs_->ScriptConfirm(IDYES);
        clerk = [&](ScriptedClientInfoDialog&) {
            TClientDataSet& rows = m.cdsClientInfoBrief();
            // Filled from the sale page before the clerk sees it.
            EXPECT_EQ(rows.FieldByName("NAME").AsString(), "王小明");
            EXPECT_EQ(rows.FieldByName("TEL").AsString(), "13800000000");
            EXPECT_EQ(rows.FieldByName("CLIENTLEVEL").AsString(), "3");
            // Saves without typing; the prefilled row is complete enough to pass the required
            // checks.
            m.actSaveClientInfoExecute();
        };
        EXPECT_TRUE(m.SetClientInfo());
        ASSERT_NE(dialog_, nullptr);
        // In per-order mode one saved row counts for both seats, so the caption jumps straight to
        // 2 of 2.
        EXPECT_EQ(dialog_->captions, (std::vector<std::string>{"对应订单的客户资料登记", "客户资料登记---共 2 位，已经登记 2 位"}));
        EXPECT_GE(dialog_->nameFocused, 1);
        // With a single row there is nowhere to move, so both move buttons stay disabled.
        EXPECT_FALSE(dialog_->priorEnabled);
        EXPECT_FALSE(dialog_->nextEnabled);
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<DialogRecord>{{DialogKind::Confirm,
                                              "客户信息添加完毕，您确定要保存这些客户信息吗？修改点击'否'", "请确认"}}));
        EXPECT_EQ(m.ClientInfoDialog(), nullptr);  // freed after the run
        TClientDataSet& rows = m.cdsClientInfoBrief();
        ASSERT_EQ(rows.RecordCount(), 1);
        rows.First();
        // The row is numbered 1 and tied to node "01", the order, the product, the type and the
        // first seat.
        EXPECT_EQ(rows.FieldByName("PKID").AsInteger(), 1);
        EXPECT_EQ(rows.FieldByName("NODECODE").AsString(), "01");
        EXPECT_EQ(rows.FieldByName("ORDERCODE").AsString(), m.OrderCode());
        EXPECT_EQ(rows.FieldByName("PRODUCTCODE").AsString(), "P0000001");
        EXPECT_EQ(rows.FieldByName("USERREGTYPE").AsString(), "O");
        EXPECT_EQ(rows.FieldByName("SEATCODE").AsString(), SeatCodes(m).front());
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientRegisterTest, PerSeatCountsTheBuyersAndGivesEachRowItsSeatThenStoresThemWithTheSettlement) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 3), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m, "S");
        dialogs_->ScriptConfirm(IDYES);
        clerk = [&](ScriptedClientInfoDialog& d) {
            // Each save registers one seat. The third save raises the confirmation, and IDYES
            // closes the dialog, which ends the loop. The bound of 5 only guards against a dialog
            // that never closes.
            for (int i = 1; !d.closed && i <= 5; ++i) {
                // The seat rows follow the buyer being entered.
                EXPECT_EQ(m.cdsSeatInfo.RecNo(), i);
                TypeAndSave(m, "买家" + std::to_string(i));
            }
        };
        EXPECT_TRUE(m.SetClientInfo());
        ASSERT_NE(dialog_, nullptr);
        EXPECT_TRUE(dialog_->closedOk);
        // The first caption adds the per-seat title. Each save then rewrites the count, from 1 to
        // 3.
        EXPECT_EQ(dialog_->captions, (std::vector<std::string>{"对应座位的客户资料登记---共 3 位，已经登记 0 位",
                                                               "客户资料登记---共 3 位，已经登记 1 位",
                                                               "客户资料登记---共 3 位，已经登记 2 位",
                                                               "客户资料登记---共 3 位，已经登记 3 位"}));
        EXPECT_EQ(dialogs_->RecordsOf(DialogKind::Confirm).size(), 1u);
        EXPECT_EQ(m.RegisteredCount(), 3);
        // After the run the seat cursor returns to the first seat.
        EXPECT_EQ(m.cdsSeatInfo.RecNo(), 1);  // back on the first seat
        TClientDataSet& rows = m.cdsClientInfoBrief();
        EXPECT_EQ(Column(rows, "NAME"), (std::vector<std::string>{"买家1", "买家2", "买家3"}));
        EXPECT_EQ(Column(rows, "PKID"), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(Column(rows, "SEATCODE"), SeatCodes(m));
        EXPECT_EQ(Column(rows, "USERREGTYPE"), std::vector<std::string>(3, "S"));

        // The rows travel in the order packet and the server keeps them.
        const double total = m.cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        platform::DataPacket pay;
        pay.fields = {{"PAYMODECODE", platform::FieldType::String, 1, true, {}},
                      {"RELACCEPTABLES", platform::FieldType::Float, 0, true, {}}};
        pay.rows.push_back({platform::RowKind::Inserted, {Variant("X"), Variant(total)}, {}});
        ASSERT_TRUE(impl_.Account(false, m.Action(), m.SaleSort(), m.OrderCode(), "", "N", "", "", m.cdsOrder.Data(),
                                  m.GroupMoneyData.Data(), pay))
            << dialogs_->Last().text;
        platform::TCADBPipe pipe;
        // Ordered by PKID, so the stored names must follow the seat order.
        const platform::DataPacket stored = pipe.GetData(
            context_, "SELECT NAME, SEATCODE, USERREGTYPE FROM QOR_ORDER_CLIENTINFO_SHOW WHERE ORDERCODE = ? ORDER BY PKID",
            {m.OrderCode()});
        TClientDataSet storedRows;
        storedRows.SetData(stored);
        EXPECT_EQ(Column(storedRows, "NAME"), (std::vector<std::string>{"买家1", "买家2", "买家3"}));
        EXPECT_EQ(Column(storedRows, "SEATCODE"), SeatCodes(m));
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientRegisterTest, AnsweringNoOpensCorrectionWithPriorAndNext) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 2), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m, "S");
        // The first confirmation is answered No, which leaves the dialog open in correction mode.
        // The second is answered Yes.
        dialogs_->ScriptConfirms({IDNO, IDYES});
        clerk = [&](ScriptedClientInfoDialog& d) {
            TypeAndSave(m, "甲");
            TypeAndSave(m, "乙");
            // "否": the dialog stays open for corrections.
            EXPECT_FALSE(d.closed);
            EXPECT_EQ(m.RegisterMode(), "EditStyle");
            EXPECT_TRUE(d.priorEnabled);
            EXPECT_TRUE(d.nextEnabled);
            TClientDataSet& rows = m.cdsClientInfoBrief();
            // The cursor stays on the last row entered.
            EXPECT_EQ(rows.RecNo(), 2);
            m.actPriorExecute();
            EXPECT_EQ(rows.RecNo(), 1);
            // Moving back moves the seat cursor too. On the first row Prior disables itself while
            // Next stays enabled.
            EXPECT_EQ(m.cdsSeatInfo.RecNo(), 1);
            EXPECT_FALSE(d.priorEnabled);
            EXPECT_TRUE(d.nextEnabled);
            // In correction mode a single save raises the confirmation right away, without walking
            // the remaining rows.
            TypeAndSave(m, "甲改");  // a correction goes straight to the confirmation
            EXPECT_TRUE(d.closedOk);
        };
        EXPECT_TRUE(m.SetClientInfo());
        const auto confirms = dialogs_->RecordsOf(DialogKind::Confirm);
        ASSERT_EQ(confirms.size(), 2u);
        EXPECT_EQ(confirms[1].text, "客户信息修改完毕，您确定要保存这些客户信息吗？修改点击'否'");
        // Three saves were made, two entries and one correction, and all three are counted even
        // though there are only two seats.
        EXPECT_EQ(m.RegisteredCount(), 3);
        EXPECT_EQ(Column(m.cdsClientInfoBrief(), "NAME"), (std::vector<std::string>{"甲改", "乙"}));
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientRegisterTest, NextStopsOnTheLastRow) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 3), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m, "S");
        dialogs_->ScriptConfirms({IDNO, IDYES});
        clerk = [&](ScriptedClientInfoDialog& d) {
            // The third save raises the confirmation, and the scripted IDNO puts the dialog in
            // correction mode on row 3.
            for (const char* name : {"a", "b", "c"}) TypeAndSave(m, name);
            m.actPriorExecute();
            m.actPriorExecute();
            m.actNextExecute();
            EXPECT_TRUE(d.priorEnabled);
            EXPECT_TRUE(d.nextEnabled);
            // From row 2 a Next lands on the last row, moves the seat cursor with it, and disables
            // Next.
            m.actNextExecute();
            EXPECT_EQ(m.cdsClientInfoBrief().RecNo(), 3);
            EXPECT_EQ(m.cdsSeatInfo.RecNo(), 3);
            EXPECT_FALSE(d.nextEnabled);
            // Closing without confirming cancels, so SetClientInfo returns false. The scripted
            // IDYES is never asked.
            m.actCloseClientInfoExecute();
        };
        EXPECT_FALSE(m.SetClientInfo());  // "取消" stops the chain
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientRegisterTest, EmptyRequiredFieldsArePromptedByTheirLabels) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 1), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m, "O");
        struct Case {
            const char* field;
            const char* text;
        };
        // The first empty required field in field order speaks.
        const Case cases[] = {{"NAME", "\"真实姓名\"不能为空!"},
                              {"PRODUCTCODE", "\"PRODUCTCODE\"不能为空!"},
                              {"USERREGTYPE", "\"USERREGTYPE\"不能为空!"}};
        clerk = [&](ScriptedClientInfoDialog& d) {
            TClientDataSet& rows = m.cdsClientInfoBrief();
            for (const Case& c : cases) {
                SCOPED_TRACE(c.field);
                dialogs_->Clear();
                rows.Edit();
                rows.FieldByName("NAME").SetAsString("张三");
                // Clearing after setting NAME makes the NAME case still test an empty name.
                rows.FieldByName(c.field).Clear();
                m.actSaveClientInfoExecute();
                EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, c.text, "提示信息"}}));
                EXPECT_FALSE(d.closed);
                // Cancel drops the edit, so the next case starts from the unchanged row.
                rows.Cancel();
            }
            m.actCloseClientInfoExecute();
        };
        EXPECT_FALSE(m.SetClientInfo());
        // A cancelled chain leaves the progress bar at 0.
        EXPECT_EQ(progressControls_.progress, 0);
    });
    EXPECT_TRUE(reached);
}

// A row that cannot be posted is told and nothing is saved: the dialog stays
// open for the clerk to try again, and the next save goes on as usual.
TEST_F(ClientRegisterTest, ARowThatCannotBePostedKeepsTheDialogOpen) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 2), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m, "S");
        clerk = [&](ScriptedClientInfoDialog& d) {
            TClientDataSet& rows = m.cdsClientInfoBrief();
            // Any exception while posting must become the save-failed prompt, not escape from the
            // action.
            rows.BeforePost = [](TClientDataSet&) { throw std::runtime_error("the row was refused"); };
            dialogs_->Clear();
            TypeAndSave(m, "张三");
            EXPECT_EQ(dialogs_->Records(),
                      (std::vector<DialogRecord>{{DialogKind::Prompt, "客户信息保存失败,请重新操作!", "提示信息"}}));
            EXPECT_FALSE(d.closed);
            // The caption keeps its first text and the count stays at 0, so nothing was taken as
            // registered.
            EXPECT_EQ(d.captions, (std::vector<std::string>{"对应座位的客户资料登记---共 2 位，已经登记 0 位"}));
            EXPECT_EQ(m.RegisteredCount(), 0);

            rows.BeforePost = nullptr;
            dialogs_->Clear();
            // No retyping is needed: the typed name is still in the row, and the save now posts
            // it.
            m.actSaveClientInfoExecute();
            EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
            EXPECT_EQ(d.captions.back(), "客户资料登记---共 2 位，已经登记 1 位");
            EXPECT_EQ(m.RegisteredCount(), 1);
            m.actCloseClientInfoExecute();
        };
        EXPECT_FALSE(m.SetClientInfo());
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientRegisterTest, ASecondRunEditsTheRowsOfTheFirstInsteadOfAddingRows) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 2), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m, "S");
        // Every confirmation is answered Yes, so each run closes after its last seat.
        dialogs_->SetDefaultConfirm(IDYES);
        clerk = [&](ScriptedClientInfoDialog&) {
            TypeAndSave(m, "first-1");
            TypeAndSave(m, "first-2");
        };
        ASSERT_TRUE(m.SetClientInfo());
        // A later step failed; the clerk collects again and names the second buyer anew.
        clerk = [&](ScriptedClientInfoDialog&) {
            TypeAndSave(m, "again-1");
            // The second run reuses the first run's rows, so row 2 shows its earlier name until it
            // is typed over.
            EXPECT_EQ(m.cdsClientInfoBrief().FieldByName("NAME").AsString(), "first-2");  // the earlier entry shows
            TypeAndSave(m, "again-2");
        };
        ASSERT_TRUE(m.SetClientInfo());
        EXPECT_EQ(dialogsMade_, 2);
        TClientDataSet& rows = m.cdsClientInfoBrief();
        EXPECT_EQ(Column(rows, "NAME"), (std::vector<std::string>{"again-1", "again-2"}));
        // The PKIDs stay 1 and 2, and the seats keep their order, so no rows were added.
        EXPECT_EQ(Column(rows, "PKID"), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(Column(rows, "SEATCODE"), SeatCodes(m));

        // A run cancelled half-way leaves no half-made row behind.
        clerk = [&](ScriptedClientInfoDialog&) {
            TypeAndSave(m, "third-1");
            m.actCloseClientInfoExecute();
        };
        EXPECT_FALSE(m.SetClientInfo());
        // A cancelled run keeps what it saved in place: row 1 changed and row 2 untouched, still
        // only two rows.
        EXPECT_EQ(Column(rows, "NAME"), (std::vector<std::string>{"third-1", "again-2"}));
    });
    EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace qor
