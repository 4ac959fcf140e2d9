/*
 * Fakes for the take-one tests: each records its calls as strings in a public Calls vector and
 * answers with values the test set in public fields. The sale-ticket core's print and reprint pick
 * a per-call result, then pass the seat list through Run, which marks seats Printed and fires the
 * before/after handlers the code under test installed. The number of seats each call printed is
 * kept per call. ScopedCore makes one core the factory's product for its lifetime. MakeOrder
 * builds a fixed two-seat order whose seat codes match those the tests prepare.
 */
#include "TakeOneTestSupport.h"

#include "FormatUtils.h"

namespace qor::testing {

// The style is written to the out parameter and also returned.
std::string RecordingSaleTicketCore::GetTicketStyle(const std::string&, const std::string&, const std::string&,
                                                    std::string& style) {
    Calls.push_back("GetTicketStyle");
    style = "STYLE-1";
    return style;
}

int RecordingSaleTicketCore::SaleAccount(const std::string&, platform::TSaleAccountCondition&, const std::string&,
                                         const std::vector<std::string>&) {
    Calls.push_back("SaleAccount");
    return 1;
}

int RecordingSaleTicketCore::SaleAccountByPayModes(const std::string&, platform::TSaleAccountCondition& condition,
                                                   const std::string& productOwnerGroup,
                                                   const std::vector<std::string>& customerLines,
                                                   const platform::DataPacket& payLines) {
    Calls.push_back("SaleAccountByPayModes");
    // The throw comes after the call is recorded but before the arguments are, so Condition and
    // the other fields keep their earlier values.
    if (ThrowOnAccount) throw std::runtime_error("the server went away");
    Condition = condition;
    OwnerGroup = productOwnerGroup;
    CustomerLines = customerLines;
    PayLines = payLines;
    return AccountResult;
}

// A printable of -1 means no limit. A printable of 0 stops at the first unprinted seat. Seats
// already Printed are skipped and not counted, so a reprint never counts a seat twice. Example:
// seats 101 and 102 in row 20 with printable 1 print only 101, beforeOne receives "20排101号", and
// Run returns 1.
int RecordingSaleTicketCore::Run(platform::TSeatInfoList& seats, int printable) {
    if (beforeAll_) beforeAll_();
    int printed = 0;
    for (platform::TSaleSeatInfo& s : seats.Items) {
        if (s.Printed) continue;
        // The limit is checked before any handler runs, so a seat past the limit gets no beforeOne
        // call.
        if (printable >= 0 && printed >= printable) break;
        if (beforeOne_) beforeOne_(s.RowName + "排" + s.SeatNo + "号");
        if (DuringPrint) DuringPrint();
        s.Printed = true;
        ++printed;
        ++TicketsIssued;
        if (afterOne_) afterOne_(s.RowName);
    }
    // afterAll fires even when no seat was printed.
    if (afterAll_) afterAll_();
    return printed;
}

int RecordingSaleTicketCore::PrintTicket(const std::string&, const std::string&, const std::string&,
                                         const std::string& style, const std::string&,
                                         platform::TSeatInfoList& seats, platform::ITicketFace* face,
                                         std::string& printTime) {
    Calls.push_back("PrintTicket:" + style);
    if (ThrowOnPrint) throw std::runtime_error("the printer went away");
    Face = face;
    const std::size_t n = Calls.size();
    (void)n;
    // Only calls that did not throw add to PrintCounts, so a throwing call uses up no result. Past
    // the end of PrintResults the result is 0.
    const int call = int(PrintCounts.size());
    const int result = call < int(PrintResults.size()) ? PrintResults[call] : 0;
    // Result 0 prints every unprinted seat, result 2 prints one seat, and any other result prints
    // none. Example: with PrintResults {2, 0} and two seats, the first call prints one seat and
    // returns 2, and the second prints the other.
    PrintCounts.push_back(Run(seats, result == 2 ? 1 : result == 0 ? -1 : 0));
    // The printer message is only reported after a nonzero result, and the print time only after
    // 0.
    lastError_ = result == 0 ? "" : PrinterMessage;
    printTime = result == 0 ? PrintTime : "";
    return result;
}

int RecordingSaleTicketCore::RePrintTicket(const std::string&, const std::string&, const std::string&,
                                           const std::string&, const std::string& style, const std::string&,
                                           platform::TSeatInfoList& seats, platform::ITicketFace* face) {
    Calls.push_back("RePrintTicket:" + style);
    Face = face;
    const int call = int(RePrintCounts.size());
    const int result = call < int(RePrintResults.size()) ? RePrintResults[call] : 0;
    // A partial run prints all but one of what is left.
    RePrintCounts.push_back(Run(seats, result == 2 ? std::max(0, seats.Unprinted() - 1) : result == 0 ? -1 : 0));
    lastError_ = result == 0 ? "" : PrinterMessage;
    return result;
}

// The list is cleared first, then gets one seat per code, always in row "20"; std::stoll throws
// for a code that does not start with a number.
void RecordingSaleTicketCore::PrepareSeatInfoList(platform::TSeatInfoList& seats,
                                                  const std::vector<std::string>& seatCodes, const std::string&,
                                                  const std::string&, const std::string&, bool) {
    Calls.push_back("PrepareSeatInfoList");
    PreparedCodes = seatCodes;
    seats.Clear();
    for (const std::string& code : seatCodes) {
        platform::TSaleSeatInfo s;
        s.SeatCode = std::stoll(code);
        s.RowName = "20";
        s.SeatNo = code;
        seats.Items.push_back(s);
    }
}

ScopedCore::ScopedCore(std::shared_ptr<platform::ISaleTicketCore> core) {
    // The lambda holds a copy of the shared_ptr, so every fetch returns the same core and keeps it
    // alive.
    platform::SetSaleTicketCoreFactory([core] { return core; });
}
// Resets the factory to null rather than restoring an earlier one, so nested ScopedCore objects do
// not stack.
ScopedCore::~ScopedCore() { platform::SetSaleTicketCoreFactory(nullptr); }

std::optional<TTakeOneMemberInfo> RecordingMemberSteps::LookUpMember(const TodrHOrderInfoRecord&,
                                                                    const std::string&) {
    Calls.push_back("LookUp");
    return Found;
}

bool RecordingMemberSteps::PostMemberPurchase(TodrHOrderInfoRecord&, const TTakeOneMemberInfo*, bool printNote,
                                              const std::string&, const std::string& payModeName) {
    // Example: printNote true with pay mode "X" records "Post:Y:X".
    Calls.push_back(std::string("Post:") + (printNote ? "Y" : "N") + ":" + payModeName);
    return PostAnswer;
}

void RecordingMemberSteps::PrintMemberReceipt(TodrHOrderInfoRecord&, const TTakeOneMemberInfo*,
                                              bool withoutPoints) {
    Calls.push_back(std::string("Receipt:") + (withoutPoints ? "PLNQW" : "standard"));
}

bool RecordingScreens::Reconcile(TodrHOrderInfoRecord&, platform::TSeatInfoList& seats, const std::string& message) {
    Calls.push_back("Reconcile:" + message);
    // Captures how many seats were still unprinted when the reconcile screen was asked for.
    ReconcileUnprinted = seats.Unprinted();
    return ReconcileAnswer;
}

bool RecordingThirdPay::ExcuteWXPay(const TQORContext&, const std::string& orderCode, Currency amount,
                                    platform::TReturnInfoRec& info) {
    // The order code is echoed into the return info.
    Calls.push_back("WX:" + FloatToStr(amount.ToDouble()));
    info.OrderCode = orderCode;
    return Pays;
}

bool RecordingThirdPay::ExcuteAliPay(const TQORContext&, const std::string&, Currency amount, std::string&) {
    Calls.push_back("Ali:" + FloatToStr(amount.ToDouble()));
    return Pays;
}

namespace {

// Reads and writes the test's CardAnswer by reference, so that answer must outlive the dialog.
class FakeCardDialog final : public ICardSwipeDialog {
public:
    explicit FakeCardDialog(CardAnswer& a) : a_(a) {}
    void SetCaption(const std::string& caption) override { a_.Arranged.push_back("caption:" + caption); }
    void SetWidth(int width) override { a_.Arranged.push_back("width:" + std::to_string(width)); }
    void SetReadButtonVisible(bool) override {}
    void SetCardNoText(const std::string&) override {}
    void SetCardNoVisible(bool visible) override {
        // Only hiding the card number is recorded; showing it leaves no trace.
        if (!visible) a_.Arranged.push_back("cardNo:hidden");
    }
    void SetCardLabelVisible(bool) override {}
    void SetPasswordLabelTop(int) override {}
    void SetPasswordTop(int) override {}
    int ShowModal() override {
        ++a_.Shown;
        return a_.Result;
    }
    std::string CardNo() const override { return a_.CardNo; }
    std::string PassWordMD5() const override { return a_.PasswordMD5; }

private:
    CardAnswer& a_;
};

}  // namespace

// Each call of the factory makes a new dialog sharing the same CardAnswer, so Shown counts across
// all of them.
CardSwipeDialogFactory FakeCardSwipe(CardAnswer& answer) {
    return [&answer] { return std::make_unique<FakeCardDialog>(answer); };
}

// Two seats, 101 and 102, at 50 each, matching Receivables of 100 and SeatCount of 2.
TodrHOrderInfoRecord MakeOrder() {
    TodrHOrderInfoRecord o;
    o.OrderCode = "09000001";
    o.ProductCode = "P0000004";
    o.ProductName = "周末午场";
    o.SectionCode = "H1";
    o.SaleClassCode = "S01";
    o.SaleClassName = "正价(100%)";
    o.ProductOwnerGroup = "TC001";
    o.UserRegType = "2";
    o.MemberID = "-1";
    o.IsFeeMember = "N";
    o.IsGift = "N";
    o.OrderFrom = {"2", "呼叫中心订单"};
    o.OrderStatus = {"B", "未处理"};
    o.PayModeCode = "X";
    o.CustomerType = {"3", "普通购票者"};
    o.CustomerName = "测试甲";
    o.CustomerTel = "";
    o.CustomerCellPhone = "13900990001";
    o.CertificateType = {"01", "身份证", 1};
    o.IdentTypeID = 1;
    o.CertificateNo = "310101199001011234";
    o.ShippingWay = {"1", "现场取票"};
    o.ShippingAddress = "南京路1号";
    o.InvoiceHead = "某公司";
    o.ShippingComment = "下午送";
    o.Sex = "女";
    o.ClientLevel = "3";
    o.Receivables = 100;
    o.SeatCount = 2;
    o.ProductHappenTime = StrToDateTime("2026-12-20 14:30");
    o.OrderTime = StrToDateTime("2026-12-10 09:05");
    auto seats = std::make_unique<TodrHSeatInfoList>();
    for (const char* code : {"101", "102"}) {
        auto s = std::make_unique<TodrHSeatInfoRecord>();
        s->SectionName = "池座";
        s->FloorName = "一楼";
        s->RowName = "20";
        s->SeatCode = code;
        s->SeatNo = code;
        s->Price = 50;
        seats->Add(std::move(s));
    }
    // The order takes ownership of the seat list.
    o.SetSeats(std::move(seats));
    return o;
}

}  // namespace qor::testing
