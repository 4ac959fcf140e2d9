// Settling an order and storing a booking: every check the client cannot be
// trusted with, then the writes, all in the caller's one transaction. The
// first refusal answers its result code; the caller rolls everything back on
// any code but 1. A booking and a settlement check the order and its level
// rows alike (HeldOrder) and write the level and customer rows alike.
#include <algorithm>
#include <map>
#include <set>

#include "AppServer.h"
#include "BoxOfficeReads.h"
#include "OrderPackets.h"
#include "OrderStore.h"
#include "PacketShape.h"
#include "PayProvider.h"
#include "QORError.h"

namespace qor::platform {

namespace {

enum Code {
    kFailed = 0,
    kAccounted = 1,
    kReportError = 2,
    kClientError = 3,
    kOrderError = 4,
    kAccountError = 5,
    kDiscountError = 6,
    kGroupCeiling = 7,
    kCreditError = 8,
    kCreditLogError = 9,
    kMemberPayFailed = 10,
    kMemberPassword = 14,
    kServerFault = 15,
};

constexpr const char* kMemberCardPayMode = "M";

struct Refused {
    int code;
};

// Runs one step; a database failure inside it answers the step's code.
template <class F>
void AtStep(int code, F&& step) {
    try {
        step();
    } catch (const SqliteError&) {
        throw Refused{code};
    } catch (const ServerError&) {
        throw Refused{code};
    }
}

struct SettlementParams {
    std::string action, saleSort, orderCode, creditCompany, connectJexByDB, cardNo, password;
    bool needCharge = false;
};

std::optional<SettlementParams> ParseParams(const std::string& text) {
    static const std::set<std::string> names{"Action",         "SaleSort", "OrderCode", "CreditCompany",
                                             "IsNeedCharge",   "ConnectJexByDB", "CardNo", "PassWord"};
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) return std::nullopt;
        const std::string name = line.substr(0, eq);
        if (!names.count(name) || !values.emplace(name, line.substr(eq + 1)).second) return std::nullopt;
    }
    if (values.size() != names.size()) return std::nullopt;
    SettlementParams p{values["Action"],         values["SaleSort"], values["OrderCode"], values["CreditCompany"],
                       values["ConnectJexByDB"], values["CardNo"],   values["PassWord"]};
    const std::string& charge = values["IsNeedCharge"];
    if (charge != "True" && charge != "False") return std::nullopt;
    p.needCharge = charge == "True";
    if (p.orderCode.empty()) return std::nullopt;
    return p;
}

struct PayLine {
    std::string payMode;
    std::int64_t cents = 0;
    std::string remark;
};

// An order of the operator's node whose seats it holds, with the client's
// packet of it: the checks and the rows a settlement and a booking share.
class HeldOrder {
protected:
    HeldOrder(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& orderCode,
              const DataPacket& orderData)
        : db_(db), op_(op), orderCode_(orderCode), orderData_(orderData) {}

    // The order is in one of `statuses`, the packet's row is this order and
    // the order's seats are all held by it (none, refused).
    void CheckOrder(const std::set<std::string>& statuses) {
        AtStep(kOrderError, [&] {
            const DataPacket head = QueryPacket(
                db_,
                "SELECT o.ORDERSTATUS, o.PRODUCTCODE, o.SEATCOUNT, p.PRODUCTOWNERGROUP FROM QOR_ORDER_SHOW o "
                "LEFT JOIN QOR_PRODUCT p ON p.NODECODE = o.NODECODE AND p.PRODUCTCODE = o.PRODUCTCODE "
                "WHERE o.NODECODE = ? AND o.ORDERCODE = ?",
                {op_.nodeCode, orderCode_});
            if (head.rows.empty()) throw Refused{kOrderError};
            const PacketRow& row = head.rows.front();
            if (!statuses.count(TextOf(head, row, "ORDERSTATUS"))) throw Refused{kOrderError};
            productCode_ = TextOf(head, row, "PRODUCTCODE");
            ownerGroup_ = TextOf(head, row, "PRODUCTOWNERGROUP");
            seatCount_ = WholeOf(ValueOf(head, row, "SEATCOUNT")).value_or(-1);

            const auto rows = LiveRows(orderData_);
            if (rows.empty() || TextOf(orderData_, *rows.front(), "ORDERCODE") != orderCode_)
                throw Refused{kOrderError};
            order_ = rows.front();

            const DataPacket held = QueryPacket(
                db_,
                "SELECT PRICELEVEL, count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = ? AND NODECODE = ? AND STATUS = 'B' "
                "GROUP BY PRICELEVEL",
                {orderCode_, op_.nodeCode});
            std::int64_t total = 0;
            for (const PacketRow& level : held.rows) {
                const std::int64_t n = level.values[1].GetInt();
                heldByLevel_[level.values[0].IsNull() ? std::string() : level.values[0].GetString()] = n;
                total += n;
            }
            if (total != seatCount_ || total == 0) throw Refused{kOrderError};
        });
    }

    // The level rows (nested as `levelsField`) count the held seats per level
    // at list price, and RECEIVABLES is what their totals add up to.
    void CheckLevels(const char* levelsField) {
        AtStep(kDiscountError, [&] {
            levels_ = NestedOf(orderData_, *order_, levelsField);
            const DataPacket prices = QueryPacket(
                db_, "SELECT PRICELEVEL, PRICE FROM QOR_PRICE_SHOW WHERE NODECODE = ? AND PRODUCTCODE = ?",
                {op_.nodeCode, productCode_});
            std::map<std::string, std::int64_t> listCents;
            for (const PacketRow& price : prices.rows)
                listCents[price.values[0].GetString()] = CentsOf(price.values[1]).value_or(-1);

            std::map<std::string, std::int64_t> seen;
            std::int64_t sum = 0;
            for (const PacketRow* row : LiveRows(levels_)) {
                const std::string level = TextOf(levels_, *row, "PRICELEVEL");
                const auto amount = WholeOf(ValueOf(levels_, *row, "SEATAMOUNT"));
                const auto price = CentsOf(ValueOf(levels_, *row, "PRICE"));
                const auto total = CentsOf(ValueOf(levels_, *row, "TOTALPRICE"));
                const Variant& ticketPrice = ValueOf(levels_, *row, "TICKETPRICE");
                if (level.empty() || seen.count(level) || !amount || *amount < 0) throw Refused{kDiscountError};
                if (!ticketPrice.IsNull() && !CentsOf(ticketPrice)) throw Refused{kDiscountError};
                seen[level] = *amount;
                if (*amount == 0) continue;
                const auto list = listCents.find(level);
                if (!price || list == listCents.end() || *price != list->second || !total || *total < 0)
                    throw Refused{kDiscountError};
                sum += *total;
            }
            for (const auto& [level, held] : heldByLevel_) {
                const auto found = seen.find(level);
                if (found == seen.end() || found->second != held) throw Refused{kDiscountError};
            }
            for (const auto& [level, amount] : seen)
                if (amount > 0 && !heldByLevel_.count(level)) throw Refused{kDiscountError};
            const auto receivables = CentsOf(ValueOf(orderData_, *order_, "RECEIVABLES"));
            if (!receivables || *receivables != sum) throw Refused{kDiscountError};
            receivables_ = sum;
        });
    }

    Variant OrderValue(const char* field) const { return ValueOf(orderData_, *order_, field); }
    std::string OrderText(const char* field) const { return TextOf(orderData_, *order_, field); }
    static std::string Flag(const std::string& value, const char* fallback) {
        return value == "Y" || value == "N" ? value : fallback;
    }

    void WriteLevelRows() {
        const std::string& code = orderCode_;
        const std::string& node = op_.nodeCode;
        AtStep(kDiscountError, [&] {
            RunWrite(db_, "DELETE FROM QOR_ORDER_DISCOUNT_SHOW WHERE NODECODE = ? AND ORDERCODE = ?", {node, code});
            for (const PacketRow* row : LiveRows(levels_)) {
                auto cell = [&](const char* f) { return ValueOf(levels_, *row, f); };
                RunWrite(db_,
                         "INSERT INTO QOR_ORDER_DISCOUNT_SHOW (NODECODE, ORDERCODE, PRICELEVEL, SEATAMOUNT, DISCOUNT, "
                         "PRICE, TICKETPRICE, TOTALPRICE, PRINTORIGINAL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         {node, code, cell("PRICELEVEL"), WholeOf(cell("SEATAMOUNT")).value_or(0),
                          WholeOf(cell("DISCOUNT")) ? Variant(*WholeOf(cell("DISCOUNT"))) : Variant(),
                          MoneyOfCents(CentsOf(cell("PRICE")).value_or(0)),
                          MoneyOfCents(CentsOf(cell("TICKETPRICE")).value_or(0)),
                          MoneyOfCents(CentsOf(cell("TOTALPRICE")).value_or(0)),
                          Flag(TextOf(levels_, *row, "PRINTORIGINAL"), "N")});
            }
        });
    }

    // The customer row of SQLForeBookClient, when the packet has one; a
    // non-empty `saleSort` stands for the row's own.
    void WriteCustomerRow(const std::string& saleSort) {
        const std::string& code = orderCode_;
        const std::string& node = op_.nodeCode;
        const DataPacket customer = NestedOf(orderData_, *order_, "SQLForeBookClient");
        const auto rows = LiveRows(customer);
        if (rows.empty()) return;
        auto cell = [&](const char* f) { return ValueOf(customer, *rows.front(), f); };
        const std::string level = TextOf(customer, *rows.front(), "CLIENTLEVEL");
        RunWrite(db_,
                 "INSERT INTO QOR_ORDER_CLIENT_SHOW (NODECODE, PKID, ORDERCODE, PRODUCTCODE, CNAME, ENAME, SEX, "
                 "CADDRESS, EADDRESS, TEL, CLIENTLEVEL, SALESORT, REMARK, IDENTTYPEID, IDENTCODE, CELLPHONE, COMMENT, "
                 "EMAIL) VALUES (?1, 1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17) "
                 "ON CONFLICT (NODECODE, ORDERCODE) DO UPDATE SET PRODUCTCODE = excluded.PRODUCTCODE, "
                 "CNAME = excluded.CNAME, ENAME = excluded.ENAME, SEX = excluded.SEX, CADDRESS = excluded.CADDRESS, "
                 "EADDRESS = excluded.EADDRESS, TEL = excluded.TEL, CLIENTLEVEL = excluded.CLIENTLEVEL, "
                 "SALESORT = excluded.SALESORT, REMARK = excluded.REMARK, IDENTTYPEID = excluded.IDENTTYPEID, "
                 "IDENTCODE = excluded.IDENTCODE, CELLPHONE = excluded.CELLPHONE, COMMENT = excluded.COMMENT, "
                 "EMAIL = excluded.EMAIL",
                 {node, code, productCode_, cell("CNAME"), cell("ENAME"), cell("SEX"), cell("CADDRESS"),
                  cell("EADDRESS"), cell("TEL"), level.empty() ? "3" : level,
                  saleSort.empty() ? cell("SALESORT") : Variant(saleSort), cell("REMARK"),
                  WholeOf(cell("IDENTTYPEID")) ? Variant(*WholeOf(cell("IDENTTYPEID"))) : Variant(),
                  cell("IDENTCODE"), cell("CELLPHONE"), cell("COMMENT"), cell("EMAIL")});
    }

    SqliteDatabase& db_;
    const BoxOfficeOperator& op_;
    const std::string& orderCode_;
    const DataPacket& orderData_;

    const PacketRow* order_ = nullptr;
    DataPacket levels_;
    std::string productCode_, ownerGroup_;
    std::int64_t seatCount_ = 0;
    std::map<std::string, std::int64_t> heldByLevel_;
    std::int64_t receivables_ = 0;  // hundredths, as the level rows add up
};

class Settlement : HeldOrder {
public:
    // `ticketCentre`: the operator's, whose stored-value members may pay.
    Settlement(SqliteDatabase& db, const BoxOfficeOperator& op, const SettlementParams& params,
               const DataPacket& orderData, const DataPacket& payLines, std::string ticketCentre)
        : HeldOrder(db, op, params.orderCode, orderData), params_(params), payData_(payLines),
          ticketCentre_(std::move(ticketCentre)) {}

    int Run() {
        try {
            // Accounted, issued and cancelled orders are settled never again.
            CheckOrder({"N", "B", "P"});
            CheckLevels("qryDiscount");
            CheckPayLines();
            ChargeMember();
            UseCredit();
            AddToGroupCeiling();
            WriteRows();
            return kAccounted;
        } catch (const Refused& refused) {
            return refused.code;
        }
    }

private:

    void CheckPayLines() {
        std::set<std::string> modes;
        std::int64_t sum = 0;
        const bool hasPayMoney = payData_.FieldIndex("PayMoney") >= 0;
        for (const PacketRow* row : LiveRows(payData_)) {
            PayLine line;
            line.payMode = TextOf(payData_, *row, "PAYMODECODE");
            const auto cents = CentsOf(ValueOf(payData_, *row, hasPayMoney ? "PayMoney" : "RELACCEPTABLES"));
            // A gift's cash line of 0 is what the pricing writes; it stands.
            if (line.payMode.empty() || !cents || *cents < 0 || !modes.insert(line.payMode).second)
                throw Refused{kAccountError};
            line.cents = *cents;
            line.remark = TextOf(payData_, *row, "Remark");
            if (line.payMode == "G") {
                // Credit goes on a named company's account or not at all.
                if (params_.creditCompany.empty()) throw Refused{kCreditError};
                creditLine_ = true;
                creditCents_ += line.cents;
            }
            sum += line.cents;
            payLines_.push_back(line);
        }
        if (sum != receivables_) throw Refused{kAccountError};
        for (const PayLine& line : payLines_) CheckCollected(line);
    }

    // An online line stands only for a trade the payment provider took for
    // this order, in its channel and of its amount; the client's word is not
    // enough. A provider that cannot be asked is the server's fault, not the
    // clerk's: the sale may be tried again.
    void CheckCollected(const PayLine& line) {
        const std::optional<PayChannel> channel = PayChannelOfCode(line.payMode);
        if (!channel) return;
        std::optional<TPayTrade> trade;
        try {
            trade = PayProvider()->Query(params_.orderCode);
        } catch (const qor::Error&) {
            throw Refused{kServerFault};
        }
        if (!trade || trade->Channel != *channel || trade->Info.TradeNo.empty() ||
            trade->Info.OrderCode != params_.orderCode ||
            CentsOf(Variant(trade->Info.Amount.ToDouble())) != std::optional<std::int64_t>(line.cents))
            throw Refused{kAccountError};
    }

    // A stored-value card pays the whole order as its one pay line, and a
    // member-card line is never taken without the charge. The charge runs in
    // the settlement's transaction: any later refusal gives the money back.
    void ChargeMember() {
        const bool memberLine = std::any_of(payLines_.begin(), payLines_.end(),
                                            [](const PayLine& line) { return line.payMode == kMemberCardPayMode; });
        if (!params_.needCharge) {
            if (memberLine) throw Refused{kMemberPayFailed};
            return;
        }
        // Under the SOAP and loyalty connections the stored value lives in
        // that member system, which the member post charges.
        if (params_.connectJexByDB != "Y") return;
        if (payLines_.size() != 1 || !memberLine) throw Refused{kMemberPayFailed};
        // An unknown card answers as a wrong password does, so neither tells which cards exist.
        if (params_.cardNo.empty() || params_.password.empty() || ticketCentre_.empty())
            throw Refused{kMemberPassword};
        AtStep(kMemberPayFailed, [&] {
            const DataPacket member = QueryPacket(
                db_,
                "SELECT MEMBER_ID FROM QOR_MEMBER WHERE MEMBER_CARD_NO = ? AND NODECODE = ? AND group_code = ? "
                "AND STATUS = '1' AND recharge_rate <> 0 AND coalesce(cardstatus, '') <> '3' AND pay_password = ?",
                {params_.cardNo, op_.nodeCode, ticketCentre_, params_.password});
            if (member.rows.empty()) throw Refused{kMemberPassword};
            const Variant memberId = member.rows.front().values[0];
            const int changed = RunWrite(
                db_,
                "UPDATE QOR_MEMBER SET balance = (CAST(round(balance * 100) AS INTEGER) - ?1) / 100.0 "
                "WHERE MEMBER_ID = ?2 AND CAST(round(balance * 100) AS INTEGER) >= ?1",
                {receivables_, memberId});
            if (changed != 1) throw Refused{kMemberPayFailed};
            chargedMember_ = memberId;
        });
    }

    void UseCredit() {
        if (!creditLine_) return;
        // A line of 0 uses no credit, but its company must still be one that may take it.
        if (creditCents_ == 0) {
            AtStep(kCreditError, [&] {
                if (QueryWhole(db_,
                               "SELECT count(*) FROM QOR_CREDIT_COMPONY WHERE NodeCode = ? AND COMPONY_CODE = ? "
                               "AND ISVALID = 'Y'",
                               {op_.nodeCode, params_.creditCompany}) != 1)
                    throw Refused{kCreditError};
            });
            return;
        }
        AtStep(kCreditError, [&] {
            const int changed = RunWrite(
                db_,
                "UPDATE QOR_CREDIT_COMPONY SET CREDIT_MONEY = (CAST(round(CREDIT_MONEY * 100) AS INTEGER) + ?1) / 100.0 "
                "WHERE NodeCode = ?2 AND COMPONY_CODE = ?3 AND ISVALID = 'Y' "
                "AND CAST(round(CREDIT_MONEY * 100) AS INTEGER) + ?1 <= CAST(round(CREDIT_MAX_MONEY * 100) AS INTEGER)",
                {creditCents_, op_.nodeCode, params_.creditCompany});
            if (changed != 1) throw Refused{kCreditError};
        });
        AtStep(kCreditLogError, [&] {
            RunWrite(db_,
                     "INSERT INTO QOR_CREDIT_COMPONY_LOG (NodeCode, COMPONY_CODE, ORDERCODE, MONEY, CREDIT_MONEY, LOGUSER, "
                     "LOGGROUP, LOGTIME) SELECT NodeCode, COMPONY_CODE, ?3, ?4, CREDIT_MONEY, ?5, ?6, ?7 "
                     "FROM QOR_CREDIT_COMPONY WHERE NodeCode = ?1 AND COMPONY_CODE = ?2",
                     {op_.nodeCode, params_.creditCompany, params_.orderCode, MoneyOfCents(creditCents_),
                      op_.userCode, op_.groupCode, NowText()});
        });
    }

    // The row the ceiling check chose (FindSaleCeiling).
    void AddToGroupCeiling() {
        AtStep(kGroupCeiling, [&] {
            const std::int64_t exempt = QueryWhole(
                db_,
                "SELECT count(*) FROM QOR_GROUPMAXSALEMONY_PRODUCTSET "
                "WHERE NodeCode = ? AND ProductCode = ? AND GroupCode = ? AND Style = '2'",
                {op_.nodeCode, productCode_, op_.groupCode});
            if (exempt > 0) return;
            const auto ceiling = FindSaleCeiling(db_, op_.nodeCode, op_.groupCode, ownerGroup_);
            if (!ceiling) return;
            const int changed = RunWrite(
                db_,
                "UPDATE QOR_GROUPMAXSALEMONY "
                "SET ActualSaleMoney = (CAST(round(ActualSaleMoney * 100) AS INTEGER) + ?1) / 100.0 "
                "WHERE NodeCode = ?2 AND GroupCode = ?3 AND CreateGroup = ?4 "
                "AND CAST(round(ActualSaleMoney * 100) AS INTEGER) + ?1 <= CAST(round(MaxSaleMoney * 100) AS INTEGER)",
                {receivables_, op_.nodeCode, op_.groupCode, ceiling->createGroup});
            if (changed != 1) throw Refused{kGroupCeiling};
        });
    }

    void WriteRows() {
        const std::string now = NowText();
        const std::string& code = params_.orderCode;
        const std::string& node = op_.nodeCode;

        WriteLevelRows();

        AtStep(kAccountError, [&] {
            RunWrite(db_, "DELETE FROM QOR_ORDER_ACCOUNT_SHOW WHERE NODECODE = ? AND ORDERCODE = ?", {node, code});
            int pkid = 0;
            for (const PayLine& line : payLines_) {
                RunWrite(db_,
                         "INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, PKID, ORDERCODE, PAYMODECODE, "
                         "CREDITCARDSTYLECODE, RELACCEPTABLES, REMARK) VALUES (?, ?, ?, ?, ?, ?, ?)",
                         {node, ++pkid, code, line.payMode,
                          line.payMode == "G" ? Variant(params_.creditCompany) : Variant(), MoneyOfCents(line.cents),
                          line.remark});
            }
        });

        AtStep(kClientError, [&] {
            RunWrite(db_, "DELETE FROM QOR_ORDER_CLIENTINFO_SHOW WHERE NODECODE = ? AND ORDERCODE = ?", {node, code});
            const DataPacket buyers = NestedOf(orderData_, *order_, "qryOrderClientInfo");
            int pkid = 0;
            for (const PacketRow* row : LiveRows(buyers)) {
                auto cell = [&](const char* f) { return ValueOf(buyers, *row, f); };
                RunWrite(db_,
                         "INSERT INTO QOR_ORDER_CLIENTINFO_SHOW (NAME, IDENTTYPEID, IDNUM, NODECODE, PKID, CADDRESS, "
                         "POST, SEX, TEL, CLIENTLEVEL, PRODUCTCODE, ORDERCODE, SEATCODE, USERREGTYPE) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         {TextOf(buyers, *row, "NAME"), cell("IDENTTYPEID"), cell("IDNUM"), node, ++pkid,
                          cell("CADDRESS"), cell("POST"), cell("SEX"), cell("TEL"), cell("CLIENTLEVEL"), productCode_,
                          code, cell("SEATCODE"), cell("USERREGTYPE")});
            }
            WriteCustomerRow({});
        });

        std::string payMode = OrderText("PayModeCode");
        if (payMode.empty() && !payLines_.empty()) payMode = payLines_.front().payMode;
        AtStep(kReportError, [&] {
            RunWrite(db_, "DELETE FROM QOR_REPORT_SHOW WHERE NODECODE = ? AND ORDERCODE = ?", {node, code});
            RunWrite(db_, "DELETE FROM qor_report_paymode_show WHERE NODECODE = ? AND ORDERCODE = ?", {node, code});
            RunWrite(db_,
                     "INSERT INTO QOR_REPORT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, PAYMODECODE, AMOUNT, PRICE, "
                     "SALECLASSCODE, SALESORT, AccountGroup, AccountUser, AccountTime) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {node, code, productCode_, payMode, seatCount_, MoneyOfCents(receivables_),
                      OrderText("SALECLASSCODE"), params_.saleSort, op_.groupCode, op_.userCode, now});
            int pkid = 0;
            for (const PayLine& line : payLines_) {
                RunWrite(db_,
                         "INSERT INTO qor_report_paymode_show (NODECODE, ORDERCODE, PKID, PRODUCTCODE, PAYMODECODE, "
                         "amount, AccountGroup, AccountUser, AccountTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         {node, code, ++pkid, productCode_, line.payMode, MoneyOfCents(line.cents), op_.groupCode,
                          op_.userCode, now});
            }
        });

        AtStep(kOrderError, [&] {
            // The member whose card paid is the order's member.
            const bool charged = !chargedMember_.IsNull();
            Variant memberId = charged ? chargedMember_ : Variant(std::int64_t{-1});
            if (!charged && WholeOf(OrderValue("MemberID"))) memberId = Variant(*WholeOf(OrderValue("MemberID")));
            const Variant cardNo = charged ? Variant(params_.cardNo) : OrderValue("MEMBERCARDNO");
            const int changed = RunWrite(
                db_,
                "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'A', RECEIVABLES = ?3, SALECLASSCODE = ?4, ISSUITE = ?5, "
                "ISGIFT = ?6, PAYEENODE = ?1, PAYEEGROUP = ?7, PAYEE = ?8, GATHERINGTIME = ?9, PAYMODECODE = ?10, "
                "FETCHWAY = ?11, CLIENTTYPE = ?12, MEMBERID = ?13, MEMBERCLASSID = ?14, MEMBERCARDNO = ?15, "
                "ISPRINTPRICE = ?16, PRINTTICKET = ?17, SYSTEMBOOKING = ?18, INVOICEHEAD = ?19, ISFEEMEMBER = ?20, "
                "ISONECARD = ?21, MEMBERGROUP = ?22 "
                "WHERE NODECODE = ?1 AND ORDERCODE = ?2 AND ORDERSTATUS IN ('N', 'B', 'P')",
                {node, code, MoneyOfCents(receivables_), OrderValue("SALECLASSCODE"), Flag(OrderText("ISSUITE"), "N"),
                 params_.action == "8" ? "Y" : Flag(OrderText("ISGIFT"), "N"), op_.groupCode, op_.userCode, now,
                 payMode, OrderValue("FetchWay"), OrderValue("ClientType"), memberId, OrderValue("MEMBERCLASSID"),
                 cardNo, Flag(OrderText("ISPRINTPRICE"), "Y"), OrderValue("PRINTTICKET"),
                 Flag(OrderText("SYSTEMBOOKING"), "N"), OrderValue("InvoiceHead"), OrderValue("ISFeeMember"),
                 OrderValue("ISONECARD"), OrderValue("MEMBERGROUP")});
            if (changed != 1) throw Refused{kOrderError};
            const int seats = RunWrite(
                db_, "UPDATE QOR_SEAT_SHOW SET STATUS = 'A' WHERE ORDERCODE = ? AND NODECODE = ? AND STATUS = 'B'",
                {code, node});
            if (seats != seatCount_) throw Refused{kOrderError};
        });
    }

    const SettlementParams& params_;
    const DataPacket& payData_;
    const std::string ticketCentre_;

    std::int64_t creditCents_ = 0;
    bool creditLine_ = false;
    std::vector<PayLine> payLines_;
    Variant chargedMember_;  // MEMBER_ID of the card charged
};

// A booking: the open order becomes "B" with its level rows, its customer
// and when it lapses; no money moves and the seats stay held by it until
// order handling takes it or the sweep of stale holds cancels it at FAILTIME.
class Booking : HeldOrder {
public:
    Booking(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& action, const std::string& saleSort,
            const std::string& orderCode, const DataPacket& orderData)
        : HeldOrder(db, op, orderCode, orderData), action_(action), saleSort_(saleSort) {}

    bool Run() {
        try {
            CheckOrder({"N"});
            // The booking dialog's own level rows; the packet as the server
            // answered at creation nests them as the sale dialog does.
            CheckLevels(orderData_.FieldIndex("SQLForeBookDiscount") >= 0 ? "SQLForeBookDiscount" : "qryDiscount");
            // Without a lapse time the sweep would hold the seats for ever.
            failTime_ = LapseTime();
            if (!failTime_) return false;
            WriteLevelRows();
            AtStep(kClientError, [&] { WriteCustomerRow(saleSort_); });
            return WriteOrder();
        } catch (const Refused&) {
            return false;
        }
    }

private:
    std::optional<std::string> LapseTime() const {
        const Variant value = OrderValue("FAILTIME");
        if (value.IsDateTime()) return DateTimeToServerText(value.GetDateTime());
        if (!value.IsString()) return std::nullopt;
        const auto parsed = ServerTextToDateTime(value.GetString());
        if (!parsed) return std::nullopt;
        return DateTimeToServerText(*parsed);
    }

    bool WriteOrder() {
        Variant memberId(std::int64_t{-1});
        if (const auto id = WholeOf(OrderValue("MemberID"))) memberId = Variant(*id);
        // Fetch way "D" is collected with the password the clerk gave the
        // customer; without one the order keeps the one drawn at creation.
        const std::string fetchWay = OrderText("FetchWay");
        const std::string password = fetchWay == "D" ? OrderText("ORDERPASSWORD") : std::string();
        const int changed = RunWrite(
            db_,
            "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'B', RECEIVABLES = ?3, SALECLASSCODE = ?4, ISSUITE = ?5, "
            "ISGIFT = ?6, FETCHWAY = ?7, CLIENTTYPE = ?8, MEMBERID = ?9, MEMBERCLASSID = ?10, MEMBERCARDNO = ?11, "
            "ISFEEMEMBER = ?12, INVOICEHEAD = ?13, ISPRINTPRICE = ?14, PRINTTICKET = ?15, FAILTIME = ?16, "
            "ORDERPASSWORD = CASE WHEN ?17 = '' THEN ORDERPASSWORD ELSE ?17 END "
            "WHERE NODECODE = ?1 AND ORDERCODE = ?2 AND ORDERSTATUS = 'N'",
            {op_.nodeCode, orderCode_, MoneyOfCents(receivables_), OrderValue("SALECLASSCODE"),
             Flag(OrderText("ISSUITE"), "N"), action_ == "8" ? "Y" : Flag(OrderText("ISGIFT"), "N"),
             fetchWay.empty() ? Variant() : Variant(fetchWay), OrderValue("ClientType"), memberId,
             OrderValue("MEMBERCLASSID"), OrderValue("MEMBERCARDNO"), OrderValue("ISFeeMember"),
             OrderValue("InvoiceHead"), Flag(OrderText("ISPRINTPRICE"), "Y"), OrderValue("PRINTTICKET"), *failTime_,
             password});
        return changed == 1;
    }

    const std::string& action_;
    const std::string& saleSort_;
    std::optional<std::string> failTime_;
};

}  // namespace

int AppServer::SaleAccount(const std::string& context, const std::string& params, const DataPacket& orderData,
                           const DataPacket&, const DataPacket& payModeMoneyData) {
    // The client's copy of the money-ceiling rows is never written: the server adds the sale itself.
    const std::optional<SettlementParams> parsed = ParseParams(params);
    int result = kFailed;
    WriteAs(context, [&](const BoxOfficeOperator& op) {
        if (!parsed) return false;
        std::string ticketCentre;
        if (parsed->needCharge) {
            if (const auto info = BuildOperator(op.userCode)) ticketCentre = info->subOwnerCode;
        }
        result = Settlement(db_, op, *parsed, orderData, payModeMoneyData, std::move(ticketCentre)).Run();
        return result == kAccounted;
    });
    return result;
}

bool AppServer::SaveFreeBookInfo(const std::string& context, const std::string& action, const std::string& saleSort,
                                 const std::string& orderCode, const DataPacket& orderData) {
    bool stored = false;
    WriteAs(context, [&](const BoxOfficeOperator& op) {
        stored = !orderCode.empty() && Booking(db_, op, action, saleSort, orderCode, orderData).Run();
        return stored;
    });
    return stored;
}

}  // namespace qor::platform
