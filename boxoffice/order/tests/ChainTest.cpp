// "收款出票" over the demo theatre: the totals check, the account state after
// a failed or doubtful account, the print loop with its gift flags, its
// ticket-output error and its resumption, and the release by account state.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "CADBPipe.h"
#include "MemberPoint.h"
#include "MemberTestSupport.h"
#include "QORError.h"

namespace qor {
namespace {

using platform::DialogKind;
using platform::DialogRecord;
using platform::Variant;
using Texts = std::vector<std::string>;

// The print boxes, the credit company and the subsidy mobile come from fields the test sets, while
// the release button, progress labels, positions and steps are logged. onLabel runs after each
// label is logged, so a test can act at a chosen stage, as the account tests do at 正在计帐....
class ChainControls : public testing::MemberControls {
public:
    bool PrintPriceChecked() const override { return printPrice; }
    bool PrintOriginalChecked() const override { return original; }
    bool PrintDiscountedChecked() const override { return discounted; }
    void SetReleaseSeatEnabled(bool enabled) override { releaseLog.push_back(enabled); }
    void CloseDialog() override { ++closed; }
    void SetProgressLabel(const std::string& text) override {
        labels.push_back(text);
        if (onLabel) onLabel(text);
    }
    void SetProgressMax(int max) override { progressMax = max; }
    void SetProgressPosition(int position) override { positions.push_back(position); }
    void StepProgress() override { ++steps; }
    bool IsCallSubsidy() const override { return callSubsidy; }
    std::string MobileNo() const override { return mobile; }
    std::string CreditCompanyText() const override { return creditText; }
    std::string CreditCompanyKey() const override { return creditKey; }

    bool printPrice = true, original = false, discounted = true, callSubsidy = false;
    std::string mobile, creditText, creditKey;
    int closed = 0, progressMax = -1, steps = 0;
    std::vector<bool> releaseLog;
    Texts labels;
    std::vector<int> positions;
    std::function<void(const std::string&)> onLabel;
};

// Prints by logging the seat of the ticket row; can fail at a given print.
class PrintingFace : public testing::RecordingTicketFace {
public:
    // Counts the print first and passes that count to onPrint, then records the ticket row's
    // BARCODE; printed therefore holds only prints that returned, and gets nothing when no ticket
    // row is set.
    void Print() override {
        ++prints;
        // A print that raises put nothing on paper.
        if (onPrint) onPrint(prints);
        if (ticket) printed.push_back(ticket->FieldByName("BARCODE").AsString());
    }
    int prints = 0;
    Texts printed;
    std::function<void(int)> onPrint;
};

// WithChainOrder leaves a gathered, priced, locked order whose module is wired to controls_, face_
// and map_, which the tests then read.
class ChainTest : public testing::OrderShowTest {
protected:
    // A locked order of `count` seats of `level` on La Traviata's stalls, gathered
    // and priced with `policy`, paid in cash in full unless `pay` says otherwise.
    void WithChainOrder(int count, const std::string& level, const std::string& policy,
                        const std::function<void(TCDTicketOfficeOrderShow&)>& body) {
        // Opened anew on each call, since some tests call WithChainOrder once per loop case.
        Open("P0000001", "H1");
        seats_ = FreeSeats(level, count);
        // Stops here when the level has fewer free seats than asked.
        ASSERT_EQ(static_cast<int>(seats_.size()), count);
        ASSERT_TRUE(WithOrder(seats_, [&](TCDTicketOfficeOrderShow& m) {
            m.SetControls(&controls_);
            m.SetTicketFace(&face_);
            m.SetSeatMap(&map_);
            m.OrderGather();
            m.GetSalePolicy();
            ASSERT_TRUE(m.SaleClassApply(policy));
            body(m);
        }));
    }

    void PayInCash(TCDTicketOfficeOrderShow& m) {
        // A single cash line of exactly what is due, so the totals check passes.
        ASSERT_TRUE(m.AddPayModeMoney("X", "现金", "", Due(m)));
    }
    static double Due(TCDTicketOfficeOrderShow& m) { return m.cdsOrder.FieldByName("RECEIVABLES").AsFloat(); }

    std::string Value(const std::string& sql, const std::vector<Variant>& params = {}) {
        const platform::DataPacket p = platform::TCADBPipe().GetData(context_, sql, params);
        if (p.rows.empty() || p.rows[0].values.empty() || p.rows[0].values[0].IsNull()) return "<null>";
        const Variant& v = p.rows[0].values[0];
        // Strings come back as stored; numbers are cut to whole numbers, which is why the credit
        // check has SQL scale by 100 and round before reading.
        return v.IsString() ? v.GetString() : std::to_string(static_cast<long long>(v.AsNumber()));
    }
    std::string SeatStatus(std::int64_t seat) {
        return Value("SELECT STATUS FROM QOR_SEAT_SHOW WHERE SEATCODE = ?", {Variant(seat)});
    }
    std::string OrderStatus(const std::string& code) {
        return Value("SELECT ORDERSTATUS FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {Variant(code)});
    }
    Texts SeatTexts() const {
        Texts out;
        for (auto s : seats_) out.push_back(std::to_string(s));
        return out;
    }
    // Texts of the recorded dialogs of one kind, in order, for comparing with a Texts list.
    Texts Messages(DialogKind kind) const {
        Texts out;
        for (const DialogRecord& r : dialogs_->RecordsOf(kind)) out.push_back(r.text);
        return out;
    }

    ChainControls controls_;
    PrintingFace face_;
    std::vector<std::int64_t> seats_;
};

// --- the totals check ----------------------------------------------------------------

struct TotalsCase {
    const char* name;
    std::vector<double> lines;
    bool passes;
};

class ChainTotalsTest : public ChainTest, public ::testing::WithParamInterface<TotalsCase> {};

// Level A at 1280 and 1280: the lines are split to make the case's sum of 2560.
TEST_P(ChainTotalsTest, PayLinesMustEqualTheAmountDueExactly) {
    const TotalsCase& c = GetParam();
    WithChainOrder(2, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        ASSERT_DOUBLE_EQ(Due(m), 2560);
        const char* modes[] = {"X", "G"};
        // Line i is paid with mode X for the first and G for the second, so no case may have more
        // than two lines.
        for (std::size_t i = 0; i < c.lines.size(); ++i) ASSERT_TRUE(m.AddPayModeMoney(modes[i], modes[i], "", c.lines[i]));
        controls_.payModeCode = "X";
        m.actAccountPrintExecute();
        if (!c.passes) {
            EXPECT_EQ(dialogs_->Records(),
                      (std::vector<DialogRecord>{{DialogKind::Prompt, "支付金额与应收金额不符，请检查！", "操作提示"}}));
            // The totals refusal comes before the buttons are disabled, unlike later refusals,
            // which log {false, true}.
            EXPECT_TRUE(controls_.accountPrintLog.empty()) << "the buttons were never disabled";
            EXPECT_EQ(m.AccountState(), OptNotAccount);
            EXPECT_EQ(face_.prints, 0);
            return;
        }
        // Both seats print once the totals agree.
        EXPECT_EQ(face_.prints, 2);
    });
}

// Sums against 2560: one line of 2560 passes; 2000 + 559.99 = 2559.99 and 2560.01 each miss by one
// cent; no line sums to 0 and fails too.
INSTANTIATE_TEST_SUITE_P(Cases, ChainTotalsTest,
                         ::testing::Values(TotalsCase{"oneLineOfTheWhole", {2560}, true},
                                           TotalsCase{"shortByOneCent", {2000, 559.99}, false},
                                           TotalsCase{"noLine", {}, false},
                                           TotalsCase{"overByOneCent", {2560.01}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChainTest, SixtyAndFortyMakeAHundredButSixtyAndThirtyNineNinetyNineDoNot) {
    // The test is made on the texts as the clerk sees them; only the sums matter.
    WithChainOrder(1, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        // The due is forced to 100, so the sums do not depend on the seat price.
        m.cdsOrder.Edit();
        m.cdsOrder.FieldByName("RECEIVABLES").SetAsFloat(100);
        m.cdsOrder.Post();
        ASSERT_TRUE(m.AddPayModeMoney("X", "现金", "", 60));
        ASSERT_TRUE(m.AddPayModeMoney("G", "挂账", "", 39.99));
        // Counted as a refusal at the check: nothing else is asked.
        controls_.saleClassText.clear();
        m.actAccountPrintExecute();
        EXPECT_EQ(Messages(DialogKind::Prompt), Texts{"支付金额与应收金额不符，请检查！"});

        dialogs_->Clear();
        // Drops the 39.99 line, the last one added, and pays 40 instead: 60 + 40 = 100 passes.
        m.cdsPayModeMoney.Last();
        m.DelPayModeMoney();
        ASSERT_TRUE(m.AddPayModeMoney("G", "挂账", "", 40));
        m.actAccountPrintExecute();
        // Past the totals: the first step that looks at the policy box answers.
        EXPECT_EQ(Messages(DialogKind::Prompt), Texts{"没有合适的销售政策！"});
        EXPECT_EQ(controls_.accountPrintLog, (std::vector<bool>{false, true}));
        EXPECT_EQ(controls_.releaseLog, (std::vector<bool>{false, true}));
    });
}

TEST_F(ChainTest, NothingDueAndNoPayLinePassesTheTotals) {
    // A fresh module with one hand-made order row: a due of 0 and no pay lines both sum to 0, so
    // only the policy step can refuse.
    auto m = MakeModule();
    m->SetControls(&controls_);
    m->cdsOrder.Append();
    m->cdsOrder.FieldByName("RECEIVABLES").SetAsFloat(0);
    m->cdsOrder.Post();
    controls_.saleClassText.clear();
    m->actAccountPrintExecute();
    EXPECT_EQ(Messages(DialogKind::Prompt), Texts{"没有合适的销售政策！"});
}

// --- a whole sale ------------------------------------------------------------------

TEST_F(ChainTest, ASaleIsAccountedPrintedInSeatOrderAndClosedWithoutRelease) {
    WithChainOrder(3, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        PayInCash(m);
        controls_.payModeCode = "X";
        // Cleared so only the action's own map calls are compared.
        map_.calls.clear();
        m.actAccountPrintExecute();
        // Once when the seats are final, once after printing.
        EXPECT_EQ(map_.calls, (Texts{"ClearSelection", "ClearSelection"}));

        // Accounted: the order and every seat at O, three prints, and no barcode printed twice.
        EXPECT_EQ(m.AccountState(), OptAccountSuccess);
        EXPECT_EQ(OrderStatus(m.OrderCode()), "O");
        for (auto seat : seats_) EXPECT_EQ(SeatStatus(seat), "O") << seat;
        EXPECT_EQ(face_.prints, 3);
        Texts sorted = face_.printed;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "each ticket printed once";
        // The bar's maximum is the ticket count, and it steps once per ticket.
        EXPECT_EQ(controls_.progressMax, 3);
        EXPECT_EQ(controls_.steps, 3);
        EXPECT_EQ(controls_.positions, (std::vector<int>{5, 10, 0}));
        EXPECT_EQ(Texts(controls_.labels.begin(), controls_.labels.begin() + 3),
                  (Texts{"正在计算应收款...", "正在计帐...", "正在出票..."}));
        ASSERT_GE(controls_.labels.size(), 5u);
        // rfind at position 0 tests that the second-to-last label begins with 正在打印：, the label of
        // a ticket being printed.
        EXPECT_EQ(controls_.labels.end()[-2].rfind("正在打印： ", 0), 0u) << controls_.labels.end()[-2];
        EXPECT_EQ(controls_.labels.back(), "出票完毕!") << "no ticket named once all are printed";
        // Only the completion prompt, and no dialog of any other kind.
        EXPECT_EQ(Messages(DialogKind::Prompt), Texts{"出票完毕!"});
        EXPECT_EQ(dialogs_->Records().size(), 1u);
        EXPECT_EQ(controls_.closed, 1);
        // Cash X, fetch way 1, printed price Y and no member (-1) are what this plain cash sale
        // writes into the order.
        EXPECT_EQ(m.cdsOrder.FieldByName("PayModeCode").AsString(), "X");
        EXPECT_EQ(m.cdsOrder.FieldByName("FetchWay").AsString(), "1");
        EXPECT_EQ(m.cdsOrder.FieldByName("ISPRINTPRICE").AsString(), "Y");
        EXPECT_EQ(m.cdsOrder.FieldByName("MemberID").AsInteger(), -1);

        // The close this causes finds the order accounted.
        m.actReleaseSeatExecute();
        EXPECT_EQ(controls_.closed, 2);
        // The accounted order stays at O: the close is counted, but nothing is released.
        EXPECT_EQ(OrderStatus(m.OrderCode()), "O");
    });
}

// The credit company of pay mode "G": one must be chosen, and its credit used
// plus what is due may reach its ceiling but not pass it. Both checks look at
// the pay-mode box only; the list is read once for the dialog.
TEST_F(ChainTest, ACreditSaleNeedsACompanyAndStaysWithinItsCeiling) {
    struct Case {
        const char* name;
        const char* payMode;
        bool companyChosen;
        double overRemaining;  // CREDIT_MONEY set to CREDIT_MAX_MONEY - due + this
        DialogRecord shown;    // what stops the chain; nothing when it is accounted
        bool accounted;
    };
    const Case cases[] = {
        {"no company", "G", false, 0, {DialogKind::Prompt, "支付方式选择挂账，请选择挂账公司！", "操作提示"}, false},
        {"due equal to the remaining credit", "G", true, 0, {}, true},
        {"one cent over", "G", true, 0.01,
         {DialogKind::Warning, "该单位挂账金额已经超出设定的挂账金额上限，无法挂账，请与管理员联系！", "警告"}, false},
        {"cash with a company chosen earlier", "X", true, 500, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->Clear();
        WithChainOrder(2, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
            const double due = Due(m);
            ASSERT_GT(due, 0);
            const double ceiling = 5000;
            // Due 2560 and ceiling 5000 give used = 2440 plus the case's excess. 2440 + 2560
            // reaches exactly 5000 and is accepted; 2440.01 + 2560 = 5000.01 is refused; the cash
            // case at 2940 would exceed the ceiling but is not checked.
            const double used = ceiling - due + c.overRemaining;
            // Exec answers the affected row count, so 1 proves CC002 exists.
            ASSERT_EQ(demo_.Exec("UPDATE QOR_CREDIT_COMPONY SET CREDIT_MAX_MONEY = ?, CREDIT_MONEY = ? "
                                 "WHERE COMPONY_CODE = 'CC002'",
                                 {Variant(ceiling), Variant(used)}),
                      1);
            // The first call reads the company list, and the row is then located so it is the
            // current one.
            m.GetCreditCompanyInfo();
            ASSERT_TRUE(m.cdsCreditCompanyBrief.Locate("COMPONY_CODE", Variant("CC002")));
            // Chosen a second time: the list is not read again.
            ASSERT_EQ(demo_.Exec("UPDATE QOR_CREDIT_COMPONY SET CREDIT_MONEY = 0 WHERE COMPONY_CODE = 'CC002'"), 1);
            m.GetCreditCompanyInfo();
            // Zeroing the stored credit and calling again still shows the old used value, so the
            // list was kept; the next update restores used for the checks.
            EXPECT_DOUBLE_EQ(m.cdsCreditCompanyBrief.FieldByName("CREDIT_MONEY").AsFloat(), used);
            ASSERT_EQ(demo_.Exec("UPDATE QOR_CREDIT_COMPONY SET CREDIT_MONEY = ? WHERE COMPONY_CODE = 'CC002'",
                                 {Variant(used)}),
                      1);

            controls_.payModeCode = c.payMode;
            if (c.companyChosen) {
                controls_.creditText = "浦江旅行社";
                controls_.creditKey = "CC002";
            } else {
                controls_.creditText.clear();
                controls_.creditKey.clear();
            }
            // Only pay mode G is a credit sale; X goes through with the company fields still
            // filled.
            const bool credit = std::string(c.payMode) == "G";
            ASSERT_TRUE(m.AddPayModeMoney(c.payMode, credit ? "挂账" : "现金", "", due));
            m.actAccountPrintExecute();

            EXPECT_EQ(m.AccountState(), c.accounted ? OptAccountSuccess : OptNotAccount);
            EXPECT_EQ(OrderStatus(m.OrderCode()), c.accounted ? "O" : "N");
            if (c.accounted) {
                EXPECT_EQ(Messages(DialogKind::Prompt), Texts{"出票完毕!"});
                EXPECT_EQ(dialogs_->Records().size(), 1u);
            } else {
                // A refusal shows exactly its one dialog and prints nothing.
                EXPECT_EQ(dialogs_->Records(), std::vector<DialogRecord>{c.shown});
                EXPECT_EQ(face_.prints, 0);
            }
            // Credit used only by a credit sale, and only its due.
            const double after = credit && c.accounted ? used + due : used;
            // Compared in cents, rounded on both sides, so float text and fractions cannot differ.
            EXPECT_EQ(Value("SELECT CAST(round(CREDIT_MONEY * 100) AS INTEGER) FROM QOR_CREDIT_COMPONY "
                            "WHERE COMPONY_CODE = 'CC002'"),
                      std::to_string(std::llround(after * 100)));
        });
        // face_ and its print count outlive each loop case, so they are reset here by hand, as the
        // dialogs are at the top.
        face_.prints = 0;
    }
}

TEST_F(ChainTest, PrintOptionsReachTheLevelRows) {
    struct Case {
        bool printPrice, original, discounted;
        const char* isPrintPrice;
        const char* printOriginal;
    };
    // ISPRINTPRICE follows the price box; PRINTORIGINAL becomes Y only when the price is printed
    // and the original box is checked, so the third case stays N although original is checked.
    for (const Case& c : {Case{true, true, false, "Y", "Y"}, Case{true, false, true, "Y", "N"},
                          Case{false, true, false, "N", "N"}}) {
        SCOPED_TRACE(std::string(c.isPrintPrice) + c.printOriginal);
        auto m = MakeModule();
        m->SetControls(&controls_);
        controls_.printPrice = c.printPrice;
        controls_.original = c.original;
        controls_.discounted = c.discounted;
        // A blank order row and one level row starting at N, so any Y can only come from
        // SetOrderData.
        m->cdsOrder.Append();
        m->cdsOrder.Post();
        auto& levels = m->cdsDiscount();
        levels.Append();
        levels.FieldByName("NODECODE").SetAsString("01");
        levels.FieldByName("ORDERCODE").SetAsString("01000001");
        levels.FieldByName("PRICELEVEL").SetAsString("A");
        levels.FieldByName("PRINTORIGINAL").SetAsString("N");
        levels.Post();
        EXPECT_TRUE(m->SetOrderData());
        EXPECT_EQ(m->cdsOrder.FieldByName("ISPRINTPRICE").AsString(), c.isPrintPrice);
        EXPECT_EQ(m->cdsOrder.FieldByName("PRINTTICKET").AsString(), "1");
        EXPECT_EQ(m->cdsOrder.FieldByName("SYSTEMBOOKING").AsString(), "N");
        levels.First();
        // The level row's PRINTORIGINAL is written back from the boxes.
        EXPECT_EQ(levels.FieldByName("PRINTORIGINAL").AsString(), c.printOriginal);
    }
}

// --- steps 6 and 7 -----------------------------------------------------------------

TEST_F(ChainTest, AnOrderReleasedMeanwhileIsRefusedBeforeTheAccount) {
    WithChainOrder(2, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        PayInCash(m);
        controls_.payModeCode = "X";
        // Released behind the module's back, so the order is no longer open when the chain reaches
        // its check.
        ASSERT_TRUE(impl_.ReleaseSeat(m.OrderCode()));
        m.actAccountPrintExecute();
        EXPECT_EQ(Messages(DialogKind::Prompt), Texts{"该订单已经被处理过，无法收款出票，请与管理员联系！"});
        EXPECT_EQ(m.AccountState(), OptNotAccount);
        EXPECT_EQ(face_.prints, 0);
    });
}

TEST_F(ChainTest, NoPolicyChosenNamesWhyWhenTheListIsEmpty) {
    WithChainOrder(1, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        controls_.saleClassText.clear();
        EXPECT_FALSE(m.SelectedSaleClass());
        // A filter matching no row leaves an empty policy list, which gives the member-only prompt
        // instead of 请选择销售政策！.
        dm_.cdsSaleClass.SetFilter("ISView = 'none'");
        EXPECT_FALSE(m.SelectedSaleClass());
        EXPECT_EQ(Messages(DialogKind::Prompt),
                  (Texts{"请选择销售政策！", "该订单对应的只有会员销售政策，请选择会员！"}));
        // The filter is put back and SC01 made current, so a matching text selects it.
        dm_.cdsSaleClass.SetFilter(" ISView = 'Y'");
        ASSERT_TRUE(dm_.cdsSaleClass.Locate("SALECLASSCODE", Variant("SC01")));
        controls_.saleClassText = "普通票";
        EXPECT_TRUE(m.SelectedSaleClass());
        EXPECT_EQ(m.SaleClassName(), "普通票");
    });
}

// --- the account state ---------------------------------------------------------------

TEST_F(ChainTest, AnAccountThatBookedButAnsweredAnErrorIsNotMadeAgain) {
    WithChainOrder(2, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        PayInCash(m);
        controls_.payModeCode = "X";
        // The server books the sale just before the dialog's own account, which
        // then finds the order accounted and answers an error.
        controls_.onLabel = [&](const std::string& label) {
            if (label != "正在计帐...") return;
            // An ASSERT inside the hook returns only from the hook, not from the test.
            ASSERT_TRUE(impl_.Account(false, m.Action(), m.SaleSort(), m.OrderCode(), "", "", "", "",
                                      m.cdsOrder.Data(), {}, m.cdsPayModeMoney.Data()));
        };
        m.actAccountPrintExecute();
        // Cleared so the hook cannot run during the second attempt.
        controls_.onLabel = nullptr;
        // The dialog's own account fails with the server's error and a warning; nothing is
        // printed, the form stays open and the button is enabled again.
        EXPECT_EQ(m.AccountState(), OptAccountFail);
        EXPECT_EQ(Messages(DialogKind::Error), Texts{"SaleAccount QOROrder Update error."});
        EXPECT_EQ(Messages(DialogKind::Warning), Texts{"订单已被取消 ！"});
        EXPECT_EQ(face_.prints, 0);
        EXPECT_EQ(controls_.closed, 0);
        EXPECT_EQ(controls_.accountPrintLog.back(), true);

        dialogs_->Clear();
        controls_.labels.clear();
        m.actAccountPrintExecute();
        EXPECT_EQ(m.AccountState(), OptAccountSuccess);
        // The second run starts at 正在出票..., so there is no second account, only the printing of
        // both tickets.
        EXPECT_EQ(controls_.labels.front(), "正在出票...") << "no second account";
        EXPECT_EQ(face_.prints, 2);
        EXPECT_EQ(Messages(DialogKind::Prompt), Texts{"出票完毕!"});
        EXPECT_EQ(controls_.closed, 1);
    });
}

TEST_F(ChainTest, ClosingAfterADoubtfulAccountReleasesNothingWhenTheServerAccountedIt) {
    WithChainOrder(2, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        PayInCash(m);
        controls_.payModeCode = "X";
        controls_.onLabel = [&](const std::string& label) {
            if (label != "正在计帐...") return;
            ASSERT_TRUE(impl_.Account(false, m.Action(), m.SaleSort(), m.OrderCode(), "", "", "", "",
                                      m.cdsOrder.Data(), {}, m.cdsPayModeMoney.Data()));
        };
        m.actAccountPrintExecute();
        ASSERT_EQ(m.AccountState(), OptAccountFail);
        m.actReleaseSeatExecute();
        // The server did account the order, so the close after OptAccountFail releases nothing,
        // and order and seats stay at A.
        EXPECT_EQ(OrderStatus(m.OrderCode()), "A");
        for (auto seat : seats_) EXPECT_EQ(SeatStatus(seat), "A");
        EXPECT_EQ(controls_.closed, 1);
    });
}

TEST_F(ChainTest, AFailedAccountNotRetriedIsReleasedOnceOnClose) {
    WithChainOrder(2, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        // A credit line beside a cash box: the client's checks pass, the server
        // refuses a credit line without a company.
        ASSERT_TRUE(m.AddPayModeMoney("X", "现金", "", 2000));
        ASSERT_TRUE(m.AddPayModeMoney("G", "挂账", "", 560));
        controls_.payModeCode = "X";
        m.actAccountPrintExecute();
        ASSERT_EQ(m.AccountState(), OptAccountFail);
        EXPECT_EQ(Messages(DialogKind::Error), Texts{"SaleAccount QORCreditCompony Update Error."});

        map_.calls.clear();
        m.actReleaseSeatExecute();
        EXPECT_EQ(OrderStatus(m.OrderCode()), "C");
        // The failed account is released on close: order C, seats F.
        for (auto seat : seats_) EXPECT_EQ(SeatStatus(seat), "F");
        // One ClearSelection, one close, ReleaseDone set and no pending seat changes left after
        // the release.
        EXPECT_EQ(map_.calls, Texts{"ClearSelection"});
        EXPECT_EQ(controls_.closed, 1);
        EXPECT_TRUE(m.ReleaseDone());
        EXPECT_EQ(main_.cdsSeat.ChangeCount(), 0);

        // The close the release causes comes back: nothing more happens.
        m.actReleaseSeatExecute();
        EXPECT_EQ(controls_.closed, 1);
        EXPECT_EQ(map_.calls, Texts{"ClearSelection"});
    });
}

TEST_F(ChainTest, ReleaseOfAnUnaccountedOrderCancelsItsSubsidy) {
    // Records each CancelOrder as "mobile order" and answers the reply the loop case sets; the
    // other calls answer empty.
    struct Platform final : IMemberPoint {
        std::string GetShowList(const std::string&) override { return {}; }
        std::string SaveOrder(const std::string&, const std::string&, const std::string&) override { return {}; }
        std::string CancelOrder(const std::string& mobile, const std::string& order) override {
            calls.push_back(mobile + " " + order);
            return reply;
        }
        Texts calls;
        std::string reply;
    };
    auto platform = std::make_shared<Platform>();
    SetMemberPointFactory([platform] { return platform; });
    // Puts the default factory back when the test ends, also when an ASSERT leaves it early.
    struct Reset {
        ~Reset() { SetMemberPointFactory({}); }
    } reset;

    // Status 1 expects a plain message with an empty caption; status 0 expects a warning captioned
    // 警告 that appends the reply's msg.
    for (const auto& [reply, kind, text] :
         {std::tuple{R"({"status":1,"msg":"ok"})", DialogKind::Message, "已取消政府补贴订单"},
          std::tuple{R"({"status":0,"msg":"订单不存在"})", DialogKind::Warning,
                     "取消政府补贴项目失败,原因如下: 订单不存在"}}) {
        SCOPED_TRACE(reply);
        platform->reply = reply;
        platform->calls.clear();
        dialogs_->Clear();
        // With the subsidy box on and a mobile given, releasing an unaccounted order cancels its
        // subsidy under that mobile and the order code.
        controls_.callSubsidy = true;
        controls_.mobile = "13900001111";
        WithChainOrder(1, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
            m.actReleaseSeatExecute();
            EXPECT_EQ(platform->calls, Texts{"13900001111 " + m.OrderCode()});
            EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{
                                               {kind, text, kind == DialogKind::Message ? "" : "警告"}}));
            EXPECT_EQ(OrderStatus(m.OrderCode()), "C");
        });
    }
}

// --- the print loop ------------------------------------------------------------------

TEST_F(ChainTest, BuyTwoGetOneIssuesOnlyTheGiftSeatAsAGift) {
    // Level C under SC03 gives three seats, exactly one of them marked G in cdsSeatInfo, and only
    // that one has ISGIFT Y on its ticket.
    WithChainOrder(3, "C", "SC03", [&](TCDTicketOfficeOrderShow& m) {
        ASSERT_FALSE(m.IsGift());
        PayInCash(m);
        controls_.payModeCode = "X";
        m.actAccountPrintExecute();
        ASSERT_EQ(face_.prints, 3);
        int gifts = 0;
        for (m.cdsSeatInfo.First(); !m.cdsSeatInfo.Eof(); m.cdsSeatInfo.Next()) {
            const auto seat = m.cdsSeatInfo.FieldByName("SEATCODE").AsInteger();
            const bool gift = m.cdsSeatInfo.FieldByName("STATUS").AsString() == "G";
            gifts += gift;
            EXPECT_EQ(Value("SELECT ISGIFT FROM QOR_TICKET_SHOW WHERE SEATCODE = ?", {Variant(seat)}),
                      gift ? "Y" : "N")
                << seat;
        }
        EXPECT_EQ(gifts, 1);
    });
}

TEST_F(ChainTest, AGiftPolicyIssuesEverySeatAsAGift) {
    // The clerk's sale point may give the gift tickets of La Traviata.
    ASSERT_GT(ExecSQL("UPDATE QOR_SALECLASSPRIVILEGES SET OBJECTCODE = 'G' WHERE PRODUCTCODE = 'P0000001' "
                      "AND SALECLASSCODE = 'SC07' AND GROUPCODE = 'BO001'"),
              0);
    WithChainOrder(2, "A", "SC07", [&](TCDTicketOfficeOrderShow& m) {
        ASSERT_TRUE(m.IsGift());
        ASSERT_DOUBLE_EQ(Due(m), 0);
        // Nothing due, no pay line: the totals agree at 0.
        controls_.payModeCode = "X";
        m.actAccountPrintExecute();
        ASSERT_EQ(face_.prints, 2);
        // Every seat's ticket is a gift, not just one as under SC03.
        for (auto seat : seats_)
            EXPECT_EQ(Value("SELECT ISGIFT FROM QOR_TICKET_SHOW WHERE SEATCODE = ?", {Variant(seat)}), "Y");
    });
}

TEST_F(ChainTest, ASeatThatCannotBeIssuedEndsThePrintButNotTheSale) {
    WithChainOrder(3, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        PayInCash(m);
        controls_.payModeCode = "X";
        std::int64_t withdrawn = 0;
        // While the first ticket prints (it heads the list until it is out),
        // the next seat in print order is taken away.
        face_.onPrint = [&](int n) {
            if (n != 1) return;
            m.cdsSeat.First();
            m.cdsSeat.Next();
            withdrawn = m.cdsSeat.FieldByName("SEATCODE").AsInteger();
            // Status B makes that seat one that cannot be issued.
            ASSERT_EQ(ExecSQL("UPDATE QOR_SEAT_SHOW SET STATUS = 'B' WHERE SEATCODE = ?", {Variant(withdrawn)}), 1);
        };
        m.actAccountPrintExecute();
        // Only the first ticket printed; the error is shown, yet the sale still ends with 出票完毕!
        // and the form closes.
        EXPECT_EQ(face_.prints, 1);
        EXPECT_EQ(dialogs_->Records(),
                  (std::vector<DialogRecord>{{DialogKind::Error, "出票异常，请与管理员联系！", "错误"},
                                             {DialogKind::Prompt, "出票完毕!", "操作提示"}}));
        EXPECT_EQ(controls_.closed, 1);
        EXPECT_EQ(m.cdsSeat.RecordCount(), 2) << "the seat and the one after it stay unprinted";
        // The withdrawn seat is still in the list.
        EXPECT_TRUE(m.cdsSeat.Locate("SEATCODE", Variant(withdrawn)));
    });
}

TEST_F(ChainTest, PrintingResumedAfterAnErrorPrintsTheRestWithoutTestingTheCeilingAgain) {
    WithChainOrder(3, "A", "SC01", [&](TCDTicketOfficeOrderShow& m) {
        PayInCash(m);
        controls_.payModeCode = "X";
        // The sale point may sell exactly this order: a second test of the
        // ceiling after the account would refuse it.
        ASSERT_EQ(ExecSQL("UPDATE QOR_GROUPMAXSALEMONY SET MaxSaleMoney = ActualSaleMoney + ? WHERE GroupCode = 'BO001'",
                          {Variant(Due(m))}),
                  1);
        // The third print throws, so two tickets are out and the exception leaves
        // actAccountPrintExecute to the test.
        face_.onPrint = [](int n) {
            if (n == 3) {
                throw std::runtime_error("printer out of paper");
            }
        };
        EXPECT_THROW(m.actAccountPrintExecute(), std::runtime_error);
        EXPECT_EQ(m.AccountState(), OptAccountSuccess);
        // Buttons re-enabled and the form left open even though the print loop raised.
        EXPECT_EQ(controls_.accountPrintLog, (std::vector<bool>{false, true}));
        EXPECT_EQ(controls_.releaseLog, (std::vector<bool>{false, true}));
        EXPECT_EQ(controls_.closed, 0);
        const Texts firstPass = face_.printed;
        ASSERT_EQ(firstPass.size(), 2u);

        face_.onPrint = nullptr;
        // Cleared so any position set by the resumed run would show.
        controls_.positions.clear();
        m.actAccountPrintExecute();
        EXPECT_TRUE(Messages(DialogKind::Prompt) == Texts{"出票完毕!"}) << "no ceiling refusal";
        ASSERT_EQ(face_.printed.size(), 3u);
        Texts all = face_.printed;
        std::sort(all.begin(), all.end());
        EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "no ticket printed twice";
        EXPECT_TRUE(controls_.positions.empty()) << "the list and the bar were kept";
        EXPECT_EQ(controls_.closed, 1);
        EXPECT_EQ(OrderStatus(m.OrderCode()), "O");
    });
}

// --- the enabled rule ----------------------------------------------------------------

TEST_F(ChainTest, MemberCardPayNeedsAMemberInTheList) {
    auto m = MakeModule();
    m->SetControls(&controls_);
    controls_.payModeCode = "X";
    // Cash enables 收款出票 with no member; pay mode M needs a member row, and one stored-value row is
    // enough.
    EXPECT_TRUE(m->actAccountPrintUpdate());
    controls_.payModeCode = "M";
    EXPECT_FALSE(m->actAccountPrintUpdate());
    testing::FillMemberList(*m, {testing::StoredValueRow("3", "80000001", true, 100)});
    EXPECT_TRUE(m->actAccountPrintUpdate());
}

}  // namespace
}  // namespace qor
