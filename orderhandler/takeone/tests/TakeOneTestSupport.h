#pragma once
// What the take-one tests share: a take-tickets core that answers what the
// test sets and records what it is handed, member steps, screens, online
// payment and a card-swipe dialog of the same kind, and a hand-made order.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CardSwipeDialog.h"
#include "OrderTakeOne.h"
#include "SaleTicketCore.h"
#include "ThirdPay.h"

namespace qor::testing {

class RecordingSaleTicketCore final : public platform::ISaleTicketCore {
public:
    int AccountResult = 0;
    // Printed seats of each PrintTicket / RePrintTicket call in turn (all when
    // the list runs out), and the result of each call.
    std::vector<int> PrintResults{0}, RePrintResults{0};
    std::vector<int> PrintCounts, RePrintCounts;
    std::string PrintTime = "2026-12-16 09:30:00";
    bool ThrowOnAccount = false, ThrowOnPrint = false;
    std::function<void()> DuringPrint;  // called inside a print run
    std::string PrinterMessage;  // PrintError after a run that did not print everything

    std::vector<std::string> Calls;  // slot names in order
    platform::TSaleAccountCondition Condition;
    std::vector<std::string> CustomerLines, PreparedCodes;
    std::string OwnerGroup;
    platform::DataPacket PayLines;
    platform::ITicketFace* Face = nullptr;
    int TicketsIssued = 0;  // every seat printed once counts once

    std::string GetTicketStyle(const std::string&, const std::string&, const std::string&, std::string& style) override;
    int SaleAccount(const std::string&, platform::TSaleAccountCondition&, const std::string&,
                    const std::vector<std::string>&) override;
    int SaleAccountByPayModes(const std::string&, platform::TSaleAccountCondition& condition,
                              const std::string& productOwnerGroup, const std::vector<std::string>& customerLines,
                              const platform::DataPacket& payLines) override;
    int PrintTicket(const std::string&, const std::string&, const std::string&, const std::string&,
                    const std::string&, platform::TSeatInfoList& seats, platform::ITicketFace* face,
                    std::string& printTime) override;
    bool CanHandleOrder(const std::string&, const std::string&) override { return true; }
    bool CanCancelOrder(const std::string&, const std::string&) override { return true; }
    void PrepareSeatInfoList(platform::TSeatInfoList& seats, const std::vector<std::string>& seatCodes,
                             const std::string&, const std::string&, const std::string&, bool) override;
    int CancelForeBook(const std::string&, const std::string&) override { return 0; }
    int RePrintTicket(const std::string&, const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, platform::TSeatInfoList& seats,
                      platform::ITicketFace* face) override;
    std::string PrintError() const override { return lastError_; }
    void SetAfterPrintATicket(platform::TPrintATicketEvent h) override { afterOne_ = std::move(h); }
    void SetAfterPrintTickets(platform::TNotifyEvent h) override { afterAll_ = std::move(h); }
    void SetBeforePrintATicket(platform::TPrintATicketEvent h) override { beforeOne_ = std::move(h); }
    void SetBeforePrintTickets(platform::TNotifyEvent h) override { beforeAll_ = std::move(h); }

private:
    int Run(platform::TSeatInfoList& seats, int printable);
    platform::TPrintATicketEvent afterOne_, beforeOne_;
    platform::TNotifyEvent afterAll_, beforeAll_;
    std::string lastError_;
};

// The same core for every fetch while the object lives.
class ScopedCore {
public:
    explicit ScopedCore(std::shared_ptr<platform::ISaleTicketCore> core);
    ~ScopedCore();
};

class RecordingMemberSteps final : public ITakeOneMemberSteps {
public:
    std::optional<TTakeOneMemberInfo> Found;
    bool PostAnswer = true;
    std::vector<std::string> Calls;  // "LookUp", "Post:printNote:payModeName", "Receipt:withoutPoints"

    std::optional<TTakeOneMemberInfo> LookUpMember(const TodrHOrderInfoRecord&, const std::string&) override;
    bool PostMemberPurchase(TodrHOrderInfoRecord&, const TTakeOneMemberInfo*, bool printNote, const std::string&,
                            const std::string& payModeName) override;
    void PrintMemberReceipt(TodrHOrderInfoRecord&, const TTakeOneMemberInfo*, bool withoutPoints) override;
};

class RecordingScreens final : public ITakeOneScreens {
public:
    bool ReconcileAnswer = true;
    std::vector<std::string> Calls;  // "Before:n", "One:text", "After1", "AfterAll", "Reconcile:msg", "Statement"
    void BeforePrintTickets(int seatCount) override { Calls.push_back("Before:" + std::to_string(seatCount)); }
    void BeforePrintATicket(const std::string& text) override { Calls.push_back("One:" + text); }
    void AfterPrintATicket() override { Calls.push_back("After1"); }
    void AfterPrintTickets() override { Calls.push_back("AfterAll"); }
    void PrintStopped(const std::string& text) override { Stopped.push_back(text); }
    std::vector<std::string> Stopped;  // what each stopped run ended on
    platform::ITicketFace* TicketFace() override { return nullptr; }
    bool Reconcile(TodrHOrderInfoRecord&, platform::TSeatInfoList& seats, const std::string& message) override;
    void PrintStatement(TodrHOrderInfoRecord&) override { Calls.push_back("Statement"); }
    int ReconcileUnprinted = -1;
};

// Records each collection ("WX:amount" / "Ali:amount") and answers `Pays`.
class RecordingThirdPay final : public platform::IThirdPay {
public:
    bool Pays = true;
    std::vector<std::string> Calls;
    bool ExcuteWXPay(const TQORContext&, const std::string& orderCode, Currency amount,
                     platform::TReturnInfoRec& info) override;
    bool ExcuteAliPay(const TQORContext&, const std::string& orderCode, Currency amount,
                      std::string& text) override;
};

// Answers the card and password hash the test set; records how it was arranged.
struct CardAnswer {
    int Result = kCardDialogOk;
    std::string CardNo, PasswordMD5;
    std::vector<std::string> Arranged;  // "caption:..", "width:..", "cardNo:hidden"
    int Shown = 0;
};
CardSwipeDialogFactory FakeCardSwipe(CardAnswer& answer);

// A call-centre booking of two seats of 100.00 in all, no member.
TodrHOrderInfoRecord MakeOrder();

}  // namespace qor::testing
