// Settling an order or a whole cart, for the box office and for order
// handling, and storing a booking. The client is trusted with none of it:
// amounts, credit, the member's stored value, the ceiling and online trades
// are each checked against the database inside the caller's one write
// transaction, and only then written. The first refusal names the step that
// refused; each entry point answers that step's code from its own table, and
// the caller rolls everything back on any answer but its success. A booking,
// a settlement and each order of a cart check the order and its level rows
// alike (HeldOrder); a settlement and a cart book each order alike
// (OrderAccount).
#include "OrderSettlement.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "OrderHandlerProtocol.h"
#include "OrderPackets.h"
#include "OrderPrice.h"
#include "OrderRules.h"
#include "OrderStore.h"
#include "PacketShape.h"
#include "Password.h"
#include "PayProvider.h"
#include "QORError.h"
#include "SameSecret.h"
#include "ServerText.h"
#include "TicketOfficeProtocol.h"

namespace qor::platform {

namespace {

// What a check or a write is about; the two tables below give each its code.
enum class Step {
    Failed,
    Report,
    ReportPayMode,
    Client,
    Order,
    Account,
    Discount,
    GroupCeiling,
    Credit,
    CreditLog,
    MemberPay,
    MemberPassword,
    ServerFault,
};

// The single settlement's codes.
int SaleAccountCode(Step step) {
    switch (step) {
    case Step::Failed: return kSaleFailed;
    case Step::Report:
    case Step::ReportPayMode: return 2;
    case Step::Client: return 3;
    case Step::Order: return 4;
    case Step::Account: return 5;
    case Step::Discount: return 6;
    case Step::GroupCeiling: return 7;
    case Step::Credit: return 8;
    case Step::CreditLog: return 9;
    case Step::MemberPay: return 10;
    case Step::MemberPassword: return 14;
    case Step::ServerFault: return 15;
    }
    return kSaleFailed;
}

// The cart's codes: its report pay-mode rows have a code of their own, a
// member refusal is a failed member payment whatever the cause (the cart
// sends no password), and the table has no code for a provider fault.
int BatchAccountCode(Step step) {
    switch (step) {
    case Step::ReportPayMode: return 16;
    case Step::MemberPassword: return 10;
    case Step::ServerFault: return kSaleFailed;
    default: return SaleAccountCode(step);
    }
}

constexpr const char* kMemberCardPayMode = "M";
constexpr const char* kCreditPayMode = "G";

struct Refused {
    Step step;
};

// Runs one step; a database failure inside it answers the step's refusal.
template <class F>
void AtStep(Step step, F&& body) {
    try {
        body();
    } catch (const SqliteError&) {
        throw Refused{step};
    } catch (const ServerError&) {
        throw Refused{step};
    }
}

// "Name=value" lines (CR LF or LF), each of `names` exactly once and no
// other; nothing when the text is not that.
std::optional<std::map<std::string, std::string>> ParseLines(const std::string& text,
                                                             const std::set<std::string>& names) {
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
    return values;
}

std::optional<bool> ChargeFlag(const std::string& text) {
    if (text == "True") return true;
    if (text == "False") return false;
    return std::nullopt;
}

struct SettlementParams {
    std::string action, saleSort, orderCode, creditCompany, connectJexByDB, cardNo, password;
    bool needCharge = false;
};

std::optional<SettlementParams> ParseParams(const std::string& text) {
    auto values = ParseLines(text, {"Action", "SaleSort", "OrderCode", "CreditCompany", "IsNeedCharge",
                                    "ConnectJexByDB", "CardNo", "PassWord"});
    if (!values) return std::nullopt;
    auto& v = *values;
    SettlementParams p{v["Action"],         v["SaleSort"], v["OrderCode"], v["CreditCompany"],
                       v["ConnectJexByDB"], v["CardNo"],   v["PassWord"]};
    const auto charge = ChargeFlag(v["IsNeedCharge"]);
    if (!charge || p.orderCode.empty()) return std::nullopt;
    p.needCharge = *charge;
    return p;
}

struct CartParams {
    std::string connectJexByDB;
    bool needCharge = false;
};

std::optional<CartParams> ParseCartParams(const std::string& text) {
    auto values = ParseLines(text, {"IsNeedCharge", "ConnectJexByDB"});
    if (!values) return std::nullopt;
    const auto charge = ChargeFlag((*values)["IsNeedCharge"]);
    if (!charge) return std::nullopt;
    return CartParams{(*values)["ConnectJexByDB"], *charge};
}

struct PayLine {
    std::string payMode;
    std::int64_t cents = 0;
    std::string remark;
};

// The pay lines of a sale dialog or of the cart: one line a pay mode, each a
// money value of at least 0 (a gift's cash line of 0 is what the pricing
// writes; it stands).
std::vector<PayLine> ReadPayLines(const DataPacket& payData) {
    std::vector<PayLine> lines;
    std::set<std::string> modes;
    const bool hasPayMoney = payData.FieldIndex("PayMoney") >= 0;
    for (const PacketRow* row : LiveRows(payData)) {
        PayLine line;
        line.payMode = TextOf(payData, *row, "PAYMODECODE");
        const auto cents = CentsOf(ValueOf(payData, *row, hasPayMoney ? "PayMoney" : "RELACCEPTABLES"));
        if (line.payMode.empty() || !cents || *cents < 0 || !modes.insert(line.payMode).second)
            throw Refused{Step::Account};
        line.cents = *cents;
        line.remark = TextOf(payData, *row, "Remark");
        lines.push_back(line);
    }
    return lines;
}

std::int64_t SumOf(const std::vector<PayLine>& lines) {
    std::int64_t sum = 0;
    for (const PayLine& line : lines) sum += line.cents;
    return sum;
}

bool HasLine(const std::vector<PayLine>& lines, const char* payMode) {
    return std::any_of(lines.begin(), lines.end(), [&](const PayLine& line) { return line.payMode == payMode; });
}

// An online line stands only for a trade the payment provider took under
// `tradeKey` (the order's code, or the cart's), in its channel and of its
// amount; the client's word is not enough. A provider that cannot be asked
// is the server's fault, not the clerk's: the sale may be tried again.
void CheckCollected(const PayLine& line, const std::string& tradeKey) {
    const std::optional<PayChannel> channel = PayChannelOfCode(line.payMode);
    if (!channel) return;
    std::optional<TPayTrade> trade;
    try {
        trade = PayProvider()->Query(tradeKey);
    } catch (const qor::Error&) {
        throw Refused{Step::ServerFault};
    }
    if (!trade || trade->Channel != *channel || trade->Info.TradeNo.empty() || trade->Info.OrderCode != tradeKey ||
        CentsOf(Variant(trade->Info.Amount.ToDouble())) != std::optional<std::int64_t>(line.cents))
        throw Refused{Step::Account};
}

// A stored-value card pays the whole sale as its one pay line, and a
// member-card line is never taken without the charge. True when the card is
// to be charged here: under the SOAP and loyalty connections the stored value
// lives in that member system, which the member post charges.
bool MustCharge(bool needCharge, const std::string& connectJexByDB, const std::vector<PayLine>& lines) {
    const bool memberLine = HasLine(lines, kMemberCardPayMode);
    if (!needCharge) {
        if (memberLine) throw Refused{Step::MemberPay};
        return false;
    }
    if (connectJexByDB != "Y") return false;
    if (lines.size() != 1 || !memberLine) throw Refused{Step::MemberPay};
    return true;
}

// The member whose card paid, as the orders then name it.
struct ChargedMember {
    Variant memberId;  // null: no card was charged
    std::string cardNo;
};

// Takes `cents` off a valid stored-value member of the ticket centre, in the
// caller's transaction (a later refusal gives the money back). The member is
// found by whichever of card number, pay password and member id are given;
// none found refuses as `notFound`, a short balance as a failed member payment.
ChargedMember ChargeStoredValue(SqliteDatabase& db, const std::string& nodeCode, const std::string& ticketCentre,
                                const Variant& cardNo, const Variant& password, const Variant& memberId,
                                std::int64_t cents, Step notFound) {
    if (ticketCentre.empty()) throw Refused{notFound};
    ChargedMember charged;
    AtStep(Step::MemberPay, [&] {
        const DataPacket member = QueryPacket(
            db,
            "SELECT MEMBER_ID, MEMBER_CARD_NO FROM QOR_MEMBER WHERE NODECODE = ?1 AND group_code = ?2 "
            "AND STATUS = '1' AND recharge_rate <> 0 AND coalesce(cardstatus, '') <> '3' "
            "AND (?3 IS NULL OR MEMBER_CARD_NO = ?3) AND (?4 IS NULL OR pay_password = ?4) "
            "AND (?5 IS NULL OR MEMBER_ID = ?5)",
            {nodeCode, ticketCentre, cardNo, password, memberId});
        if (member.rows.size() != 1) throw Refused{notFound};
        charged.memberId = member.rows.front().values[0];
        charged.cardNo = member.rows.front().values[1].GetString();
        const int changed = RunWrite(
            db,
            "UPDATE QOR_MEMBER SET balance = (CAST(round(balance * 100) AS INTEGER) - ?1) / 100.0 "
            "WHERE MEMBER_ID = ?2 AND CAST(round(balance * 100) AS INTEGER) >= ?1",
            {cents, charged.memberId});
        if (changed != 1) throw Refused{Step::MemberPay};
    });
    return charged;
}

// A credit line goes on the account of a company of the node that may take it.
void CheckCreditCompany(SqliteDatabase& db, const std::string& nodeCode, const std::string& company) {
    if (company.empty()) throw Refused{Step::Credit};
    AtStep(Step::Credit, [&] {
        if (QueryWhole(db,
                       "SELECT count(*) FROM QOR_CREDIT_COMPONY WHERE NodeCode = ? AND COMPONY_CODE = ? "
                       "AND ISVALID = 'Y'",
                       {nodeCode, company}) != 1)
            throw Refused{Step::Credit};
    });
}

// What the money rows of a settled order say beside its pay lines.
struct SaleRecord {
    const std::string& orderCode;
    const std::string& productCode;
    const std::string& payMode;  // the order's one pay mode in the sales report
    const std::string& saleClass;
    const std::string& saleSort;
    const std::string& creditCompany;  // of a credit line
    std::int64_t seatCount = 0;
    std::int64_t receivables = 0;  // hundredths
};

// The order's pay lines as accounted, its row of the sales report and its
// rows per pay mode, in place of any written before.
void WriteMoneyRows(SqliteDatabase& db, const BoxOfficeOperator& op, const SaleRecord& sale,
                    const std::vector<PayLine>& lines, const std::string& now) {
    const std::string& node = op.nodeCode;
    const std::string& code = sale.orderCode;
    AtStep(Step::Account, [&] {
        RunWrite(db, "DELETE FROM QOR_ORDER_ACCOUNT_SHOW WHERE NODECODE = ? AND ORDERCODE = ?", {node, code});
        int pkid = 0;
        for (const PayLine& line : lines)
            RunWrite(db,
                     "INSERT INTO QOR_ORDER_ACCOUNT_SHOW (NODECODE, PKID, ORDERCODE, PAYMODECODE, "
                     "CREDITCARDSTYLECODE, RELACCEPTABLES, REMARK) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {node, ++pkid, code, line.payMode,
                      line.payMode == kCreditPayMode ? Variant(sale.creditCompany) : Variant(),
                      MoneyOfCents(line.cents), line.remark});
    });
    AtStep(Step::Report, [&] {
        RunWrite(db, "DELETE FROM QOR_REPORT_SHOW WHERE NODECODE = ? AND ORDERCODE = ?", {node, code});
        RunWrite(db,
                 "INSERT INTO QOR_REPORT_SHOW (NODECODE, ORDERCODE, PRODUCTCODE, PAYMODECODE, AMOUNT, PRICE, "
                 "SALECLASSCODE, SALESORT, AccountGroup, AccountUser, AccountTime) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {node, code, sale.productCode, sale.payMode, sale.seatCount, MoneyOfCents(sale.receivables),
                  sale.saleClass, sale.saleSort, op.groupCode, op.userCode, now});
    });
    AtStep(Step::ReportPayMode, [&] {
        RunWrite(db, "DELETE FROM qor_report_paymode_show WHERE NODECODE = ? AND ORDERCODE = ?", {node, code});
        int pkid = 0;
        for (const PayLine& line : lines)
            RunWrite(db,
                     "INSERT INTO qor_report_paymode_show (NODECODE, ORDERCODE, PKID, PRODUCTCODE, PAYMODECODE, "
                     "amount, AccountGroup, AccountUser, AccountTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {node, code, ++pkid, sale.productCode, line.payMode, MoneyOfCents(line.cents), op.groupCode,
                      op.userCode, now});
    });
}

// A credit line of `creditCents` goes on the company's account within its
// ceiling, logged against the order.
void ChargeCredit(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& orderCode,
                  const std::string& company, std::int64_t creditCents) {
    // A line of 0 uses no credit, but its company must still be one that may take it.
    if (creditCents == 0) {
        CheckCreditCompany(db, op.nodeCode, company);
        return;
    }
    AtStep(Step::Credit, [&] {
        const int changed = RunWrite(
            db,
            "UPDATE QOR_CREDIT_COMPONY SET CREDIT_MONEY = (CAST(round(CREDIT_MONEY * 100) AS INTEGER) + ?1) / 100.0 "
            "WHERE NodeCode = ?2 AND COMPONY_CODE = ?3 AND ISVALID = 'Y' "
            "AND CAST(round(CREDIT_MONEY * 100) AS INTEGER) + ?1 <= CAST(round(CREDIT_MAX_MONEY * 100) AS INTEGER)",
            {creditCents, op.nodeCode, company});
        if (changed != 1) throw Refused{Step::Credit};
    });
    AtStep(Step::CreditLog, [&] {
        RunWrite(db,
                 "INSERT INTO QOR_CREDIT_COMPONY_LOG (NodeCode, COMPONY_CODE, ORDERCODE, MONEY, CREDIT_MONEY, LOGUSER, "
                 "LOGGROUP, LOGTIME) SELECT NodeCode, COMPONY_CODE, ?3, ?4, CREDIT_MONEY, ?5, ?6, ?7 "
                 "FROM QOR_CREDIT_COMPONY WHERE NodeCode = ?1 AND COMPONY_CODE = ?2",
                 {op.nodeCode, company, orderCode, MoneyOfCents(creditCents), op.userCode, op.groupCode, NowText()});
    });
}

// Adds `cents` to the sale point's money ceiling of the performance's owner
// group (the row the ceiling check chose, FindSaleCeiling), unless the
// performance is exempt for the group.
void AddToSaleCeiling(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& productCode,
                      const std::string& ownerGroup, std::int64_t cents) {
    AtStep(Step::GroupCeiling, [&] {
        const std::int64_t exempt = QueryWhole(
            db,
            "SELECT count(*) FROM QOR_GROUPMAXSALEMONY_PRODUCTSET "
            "WHERE NodeCode = ? AND ProductCode = ? AND GroupCode = ? AND Style = '2'",
            {op.nodeCode, productCode, op.groupCode});
        if (exempt > 0) return;
        const auto ceiling = FindSaleCeiling(db, op.nodeCode, op.groupCode, ownerGroup);
        if (!ceiling) return;
        const int changed = RunWrite(
            db,
            "UPDATE QOR_GROUPMAXSALEMONY "
            "SET ActualSaleMoney = (CAST(round(ActualSaleMoney * 100) AS INTEGER) + ?1) / 100.0 "
            "WHERE NodeCode = ?2 AND GroupCode = ?3 AND CreateGroup = ?4 "
            "AND CAST(round(ActualSaleMoney * 100) AS INTEGER) + ?1 <= CAST(round(MaxSaleMoney * 100) AS INTEGER)",
            {cents, op.nodeCode, op.groupCode, ceiling->createGroup});
        if (changed != 1) throw Refused{Step::GroupCeiling};
    });
}

const PacketRow* FirstLiveRow(const DataPacket& packet) {
    const auto rows = LiveRows(packet);
    return rows.empty() ? nullptr : rows.front();
}

// An order of the operator's node whose seats it holds, with the client's
// row of it (`row` of `orderData`): the checks and the rows a settlement and
// a booking share.
class HeldOrder {
protected:
    HeldOrder(SqliteDatabase& db, const OrderCaller& caller, std::string orderCode, const DataPacket& orderData,
              const PacketRow* row)
        : db_(db), op_(caller.op), caller_(caller), orderCode_(std::move(orderCode)), orderData_(orderData),
          row_(row) {}

    // The rule book lets the caller run `road` on the order, the client's row
    // is this order and the order's seats are all held by it (none, refused).
    // With a `cartCode` the order is also of that cart and the operator's own.
    void CheckOrder(OrderRoad road, const std::string& cartCode = {}) {
        AtStep(Step::Order, [&] {
            AskOrderRules(db_, road, caller_, orderCode_);
            const DataPacket head = QueryPacket(
                db_,
                "SELECT o.ORDERSTATUS, o.PRODUCTCODE, o.SEATCOUNT, p.PRODUCTOWNERGROUP, o.BATCHCODE, o.CREATEUSER "
                "FROM QOR_ORDER_SHOW o "
                "LEFT JOIN QOR_PRODUCT p ON p.NODECODE = o.NODECODE AND p.PRODUCTCODE = o.PRODUCTCODE "
                "WHERE o.NODECODE = ? AND o.ORDERCODE = ?",
                {op_.nodeCode, orderCode_});
            if (head.rows.empty()) throw Refused{Step::Order};
            const PacketRow& row = head.rows.front();
            if (!cartCode.empty() &&
                (TextOf(head, row, "BATCHCODE") != cartCode || TextOf(head, row, "CREATEUSER") != op_.userCode))
                throw Refused{Step::Order};
            productCode_ = TextOf(head, row, "PRODUCTCODE");
            ownerGroup_ = TextOf(head, row, "PRODUCTOWNERGROUP");
            seatCount_ = WholeOf(ValueOf(head, row, "SEATCOUNT")).value_or(-1);

            if (!row_ || orderCode_.empty() || TextOf(orderData_, *row_, "ORDERCODE") != orderCode_)
                throw Refused{Step::Order};
            order_ = row_;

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
            if (total != seatCount_ || total == 0) throw Refused{Step::Order};
        });
    }

    // The level rows (nested as `levelsField`) count the held seats per level
    // at list price, and RECEIVABLES is what their totals add up to.
    void CheckLevels(const char* levelsField) {
        AtStep(Step::Discount, [&] {
            levels_ = NestedOf(orderData_, *order_, levelsField);
            const DataPacket prices = QueryPacket(
                db_, "SELECT PRICELEVEL, PRICE FROM QOR_PRICE_SHOW WHERE NODECODE = ? AND PRODUCTCODE = ?",
                {op_.nodeCode, productCode_});
            std::map<std::string, std::int64_t> listCents;
            std::map<std::string, double> listPrice;
            for (const PacketRow& price : prices.rows) {
                listCents[price.values[0].GetString()] = CentsOf(price.values[1]).value_or(-1);
                listPrice[price.values[0].GetString()] = price.values[1].IsNull() ? 0 : price.values[1].AsNumber();
            }
            std::vector<PricedLevel> priced;

            std::map<std::string, std::int64_t> seen;
            std::int64_t sum = 0;
            for (const PacketRow* row : LiveRows(levels_)) {
                const std::string level = TextOf(levels_, *row, "PRICELEVEL");
                const auto amount = WholeOf(ValueOf(levels_, *row, "SEATAMOUNT"));
                const auto price = CentsOf(ValueOf(levels_, *row, "PRICE"));
                const auto total = CentsOf(ValueOf(levels_, *row, "TOTALPRICE"));
                const Variant& ticketPrice = ValueOf(levels_, *row, "TICKETPRICE");
                if (level.empty() || seen.count(level) || !amount || *amount < 0) throw Refused{Step::Discount};
                if (!ticketPrice.IsNull() && !CentsOf(ticketPrice)) throw Refused{Step::Discount};
                seen[level] = *amount;
                if (*amount == 0) continue;
                const auto list = listCents.find(level);
                if (!price || list == listCents.end() || *price != list->second || !total || *total < 0)
                    throw Refused{Step::Discount};
                sum += *total;
                priced.push_back({level, *amount, listPrice[level], *total});
            }
            for (const auto& [level, held] : heldByLevel_) {
                const auto found = seen.find(level);
                if (found == seen.end() || found->second != held) throw Refused{Step::Discount};
            }
            for (const auto& [level, amount] : seen)
                if (amount > 0 && !heldByLevel_.count(level)) throw Refused{Step::Discount};
            const auto receivables = CentsOf(ValueOf(orderData_, *order_, "RECEIVABLES"));
            if (!receivables || *receivables != sum) throw Refused{Step::Discount};
            // The order is priced under one of the performance's own sale classes.
            if (QueryWhole(db_,
                           "SELECT count(*) FROM QOR_SALECLASS WHERE NODECODE = ? AND PRODUCTCODE = ? "
                           "AND SALECLASSCODE = ?",
                           {op_.nodeCode, productCode_, OrderText("SALECLASSCODE")}) != 1)
                throw Refused{Step::Discount};
            // At a price that sale class gives.
            if (!SaleClassGives(db_, op_, productCode_, OrderText("SALECLASSCODE"), priced))
                throw Refused{Step::Discount};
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
        AtStep(Step::Discount, [&] {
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
    const OrderCaller& caller_;
    const std::string orderCode_;
    const DataPacket& orderData_;
    const PacketRow* const row_;

    const PacketRow* order_ = nullptr;
    DataPacket levels_;
    std::string productCode_, ownerGroup_;
    std::int64_t seatCount_ = 0;
    std::map<std::string, std::int64_t> heldByLevel_;
    std::int64_t receivables_ = 0;  // hundredths, as the level rows add up
};

// What an order's booking takes from its caller beside its pay lines.
struct OrderTerms {
    std::string action = "1";  // "8" books a gift
    std::string saleSort;
    std::string creditCompany;  // the company of a credit line
    ChargedMember charged;
};

// An order being accounted, alone or as one of a cart: its checks, then its
// share of the money on the credit company and the sale point's ceiling, and
// its rows. Both settlements book every order through here.
class OrderAccount : public HeldOrder {
public:
    OrderAccount(SqliteDatabase& db, const OrderCaller& caller, std::string orderCode, const DataPacket& orderData,
                 const PacketRow* row)
        : HeldOrder(db, caller, std::move(orderCode), orderData, row) {}

    // Only an order in the making, by the till that holds it.
    void Check(const std::string& cartCode) {
        CheckOrder(cartCode.empty() ? OrderRoad::Settle : OrderRoad::CartSettle, cartCode);
        CheckLevels("qryDiscount");
    }

    const std::string& Code() const { return orderCode_; }
    std::int64_t Receivables() const { return receivables_; }

    // `lines` add up to the order's RECEIVABLES.
    void Book(const std::vector<PayLine>& lines, const OrderTerms& terms) {
        lines_ = &lines;
        terms_ = &terms;
        UseCredit();
        AddToGroupCeiling();
        WriteRows();
    }

private:
    void UseCredit() {
        std::int64_t creditCents = 0;
        for (const PayLine& line : *lines_)
            if (line.payMode == kCreditPayMode) creditCents += line.cents;
        if (HasLine(*lines_, kCreditPayMode))
            ChargeCredit(db_, op_, orderCode_, terms_->creditCompany, creditCents);
    }

    void AddToGroupCeiling() { AddToSaleCeiling(db_, op_, productCode_, ownerGroup_, receivables_); }

    void WriteRows() {
        const std::string now = NowText();
        const std::string& code = orderCode_;
        const std::string& node = op_.nodeCode;
        const std::vector<PayLine>& payLines = *lines_;

        WriteLevelRows();

        AtStep(Step::Client, [&] {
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
        if (payMode.empty() && !payLines.empty()) payMode = payLines.front().payMode;
        WriteMoneyRows(db_, op_,
                       {code, productCode_, payMode, OrderText("SALECLASSCODE"), terms_->saleSort,
                        terms_->creditCompany, seatCount_, receivables_},
                       payLines, now);

        AtStep(Step::Order, [&] {
            // The member whose card paid is the order's member.
            const bool charged = !terms_->charged.memberId.IsNull();
            Variant memberId = charged ? terms_->charged.memberId : Variant(std::int64_t{-1});
            if (!charged && WholeOf(OrderValue("MemberID"))) memberId = Variant(*WholeOf(OrderValue("MemberID")));
            const Variant cardNo = charged ? Variant(terms_->charged.cardNo) : OrderValue("MEMBERCARDNO");
            const int changed = RunWrite(
                db_,
                "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'A', RECEIVABLES = ?3, SALECLASSCODE = ?4, ISSUITE = ?5, "
                "ISGIFT = ?6, PAYEENODE = ?1, PAYEEGROUP = ?7, PAYEE = ?8, GATHERINGTIME = ?9, PAYMODECODE = ?10, "
                "FETCHWAY = ?11, CLIENTTYPE = ?12, MEMBERID = ?13, MEMBERCLASSID = ?14, MEMBERCARDNO = ?15, "
                "ISPRINTPRICE = ?16, PRINTTICKET = ?17, SYSTEMBOOKING = ?18, INVOICEHEAD = ?19, ISFEEMEMBER = ?20, "
                "ISONECARD = ?21, MEMBERGROUP = ?22 "
                "WHERE NODECODE = ?1 AND ORDERCODE = ?2 AND ORDERSTATUS = 'N'",
                {node, code, MoneyOfCents(receivables_), OrderValue("SALECLASSCODE"), Flag(OrderText("ISSUITE"), "N"),
                 terms_->action == "8" ? "Y" : Flag(OrderText("ISGIFT"), "N"), op_.groupCode, op_.userCode, now,
                 payMode, OrderValue("FetchWay"), OrderValue("ClientType"), memberId, OrderValue("MEMBERCLASSID"),
                 cardNo, Flag(OrderText("ISPRINTPRICE"), "Y"), OrderValue("PRINTTICKET"),
                 Flag(OrderText("SYSTEMBOOKING"), "N"), OrderValue("InvoiceHead"), OrderValue("ISFeeMember"),
                 OrderValue("ISONECARD"), OrderValue("MEMBERGROUP")});
            if (changed != 1) throw Refused{Step::Order};
            const int seats = RunWrite(
                db_, "UPDATE QOR_SEAT_SHOW SET STATUS = 'A' WHERE ORDERCODE = ? AND NODECODE = ? AND STATUS = 'B'",
                {code, node});
            if (seats != seatCount_) throw Refused{Step::Order};
        });
    }

    const std::vector<PayLine>* lines_ = nullptr;
    const OrderTerms* terms_ = nullptr;
};

// One order settled with the sale dialog's pay lines.
class Settlement {
public:
    // `ticketCentre`: the operator's, whose stored-value members may pay.
    Settlement(SqliteDatabase& db, const OrderCaller& caller, const SettlementParams& params,
               const DataPacket& orderData, const DataPacket& payLines, std::string ticketCentre)
        : db_(db), op_(caller.op), params_(params), payData_(payLines), ticketCentre_(std::move(ticketCentre)),
          order_(db, caller, params.orderCode, orderData, FirstLiveRow(orderData)) {}

    int Run() {
        try {
            order_.Check({});
            const std::vector<PayLine> lines = ReadPayLines(payData_);
            // Credit goes on a named company's account or not at all.
            if (HasLine(lines, kCreditPayMode) && params_.creditCompany.empty()) throw Refused{Step::Credit};
            if (SumOf(lines) != order_.Receivables()) throw Refused{Step::Account};
            for (const PayLine& line : lines) CheckCollected(line, params_.orderCode);
            OrderTerms terms{params_.action, params_.saleSort, params_.creditCompany, {}};
            if (MustCharge(params_.needCharge, params_.connectJexByDB, lines)) {
                // An unknown card answers as a wrong password does, so neither tells which cards exist.
                if (params_.cardNo.empty() || params_.password.empty()) throw Refused{Step::MemberPassword};
                terms.charged = ChargeStoredValue(db_, op_.nodeCode, ticketCentre_, Variant(params_.cardNo),
                                                  Variant(params_.password), Variant(), order_.Receivables(),
                                                  Step::MemberPassword);
            }
            order_.Book(lines, terms);
            return kSaleAccounted;
        } catch (const Refused& refused) {
            return SaleAccountCode(refused.step);
        }
    }

private:
    SqliteDatabase& db_;
    const BoxOfficeOperator& op_;
    const SettlementParams& params_;
    const DataPacket& payData_;
    const std::string ticketCentre_;
    OrderAccount order_;
};

// Spreads the cart's pay lines over its orders, exact in hundredths: the
// orders in the cart's order take the lines in the lines' order, each line
// filling the orders as far as it goes (the first order takes the first
// line up to its own total, the rest of that line goes to the next order,
// and so on). Each order's share adds up to its total and each line's shares
// to the line; no share is of 0 hundredths, so a line of 0 goes to no order.
std::vector<std::vector<PayLine>> SpreadPayLines(const std::vector<PayLine>& lines,
                                                 const std::vector<std::int64_t>& orderCents) {
    std::vector<std::vector<PayLine>> shares(orderCents.size());
    std::size_t line = 0;
    std::int64_t lineLeft = lines.empty() ? 0 : lines.front().cents;
    for (std::size_t order = 0; order < orderCents.size(); ++order) {
        std::int64_t due = orderCents[order];
        while (due > 0 && line < lines.size()) {
            if (lineLeft == 0) {
                if (++line == lines.size()) break;
                lineLeft = lines[line].cents;
                continue;
            }
            const std::int64_t part = std::min(due, lineLeft);
            shares[order].push_back({lines[line].payMode, part, lines[line].remark});
            due -= part;
            lineLeft -= part;
        }
    }
    return shares;
}

// A whole cart settled with the cart's pay lines: every order of the cart,
// listed once, checked and booked as a single settlement books it. The
// credit company of a credit line is named in that line's remark (the cart
// form has no other place for it); an online line's trade is the cart's.
class CartSettlement {
public:
    CartSettlement(SqliteDatabase& db, const OrderCaller& caller, const CartParams& params,
                   const std::string& cartCode, const DataPacket& cartList, const DataPacket& payLines,
                   std::string ticketCentre)
        : db_(db), op_(caller.op), caller_(caller), params_(params), cartCode_(cartCode), cartList_(cartList), payData_(payLines),
          ticketCentre_(std::move(ticketCentre)) {}

    int Run() {
        try {
            CheckCart();
            std::vector<std::int64_t> orderCents;
            std::int64_t total = 0;
            for (OrderAccount& order : orders_) {
                order.Check(cartCode_);
                orderCents.push_back(order.Receivables());
                total += order.Receivables();
            }
            const std::vector<PayLine> lines = ReadPayLines(payData_);
            OrderTerms terms;
            for (const PayLine& line : lines)
                if (line.payMode == kCreditPayMode) {
                    terms.creditCompany = line.remark;
                    CheckCreditCompany(db_, op_.nodeCode, terms.creditCompany);
                }
            if (SumOf(lines) != total) throw Refused{Step::Account};
            for (const PayLine& line : lines) CheckCollected(line, cartCode_);
            if (MustCharge(params_.needCharge, params_.connectJexByDB, lines)) terms.charged = ChargeCartMember(total);

            const auto shares = SpreadPayLines(lines, orderCents);
            for (std::size_t i = 0; i < orders_.size(); ++i) orders_[i].Book(shares[i], terms);
            AtStep(Step::Order, [&] {
                if (RunWrite(db_,
                             "UPDATE QOR_ORDER_BATCH SET BATCHSTATUS = 'A' WHERE NODECODE = ? AND BATCHCODE = ? "
                             "AND BATCHSTATUS = 'N'",
                             {op_.nodeCode, cartCode_}) != 1)
                    throw Refused{Step::Order};
            });
            return kSaleAccounted;
        } catch (const Refused& refused) {
            return BatchAccountCode(refused.step);
        }
    }

private:
    // An open cart of the operator's, and the list names each of its live
    // orders exactly once (an order deleted from the cart is cancelled).
    void CheckCart() {
        AtStep(Step::Order, [&] {
            if (cartCode_.empty() ||
                QueryWhole(db_,
                           "SELECT count(*) FROM QOR_ORDER_BATCH WHERE NODECODE = ? AND BATCHCODE = ? "
                           "AND BATCHSTATUS = 'N' AND CREATEUSER = ?",
                           {op_.nodeCode, cartCode_, op_.userCode}) != 1)
                throw Refused{Step::Order};
            std::set<std::string> codes;
            for (const PacketRow* row : LiveRows(cartList_)) {
                std::string code = TextOf(cartList_, *row, "ORDERCODE");
                if (!codes.insert(code).second) throw Refused{Step::Order};
                orders_.emplace_back(db_, caller_, std::move(code), cartList_, row);
            }
            if (orders_.empty() ||
                QueryWhole(db_,
                           "SELECT count(*) FROM QOR_ORDER_SHOW WHERE NODECODE = ? AND BATCHCODE = ? "
                           "AND ORDERSTATUS <> 'C'",
                           {op_.nodeCode, cartCode_}) != static_cast<std::int64_t>(orders_.size()))
                throw Refused{Step::Order};
        });
    }

    // The cart's member is the member of its last order, as the cart form
    // keeps the member chosen last; that order's card, when it names one,
    // must be the member's.
    ChargedMember ChargeCartMember(std::int64_t total) {
        const PacketRow& row = *LiveRows(cartList_).back();
        const auto memberId = WholeOf(ValueOf(cartList_, row, "MemberID"));
        if (!memberId || *memberId < 1) throw Refused{Step::MemberPay};
        const std::string cardNo = TextOf(cartList_, row, "MEMBERCARDNO");
        return ChargeStoredValue(db_, op_.nodeCode, ticketCentre_, cardNo.empty() ? Variant() : Variant(cardNo),
                                 Variant(), Variant(*memberId), total, Step::MemberPay);
    }

    SqliteDatabase& db_;
    const BoxOfficeOperator& op_;
    const OrderCaller& caller_;
    const CartParams& params_;
    const std::string& cartCode_;
    const DataPacket& cartList_;
    const DataPacket& payData_;
    const std::string ticketCentre_;
    std::deque<OrderAccount> orders_;
};

// A booking: the open order becomes "B" with its level rows, its customer
// and when it lapses; no money moves and the seats stay held by it until
// order handling takes it or the sweep of stale holds cancels it at FAILTIME.
class Booking : HeldOrder {
public:
    Booking(SqliteDatabase& db, const OrderCaller& caller, const std::string& action, const std::string& saleSort,
            const std::string& orderCode, const DataPacket& orderData)
        : HeldOrder(db, caller, orderCode, orderData, FirstLiveRow(orderData)), action_(action),
          saleSort_(saleSort) {}

    bool Run() {
        try {
            CheckOrder(OrderRoad::Book);
            // The booking dialog's own level rows; the packet as the server
            // answered at creation nests them as the sale dialog does.
            CheckLevels(orderData_.FieldIndex("SQLForeBookDiscount") >= 0 ? "SQLForeBookDiscount" : "qryDiscount");
            // Without a lapse time the sweep would hold the seats for ever.
            failTime_ = LapseTime();
            if (!failTime_) return false;
            WriteLevelRows();
            AtStep(Step::Client, [&] { WriteCustomerRow(saleSort_); });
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
        // customer; any other way with one drawn here, which the booking keeps.
        const std::string fetchWay = OrderText("FetchWay");
        const std::string password = fetchWay == "D" ? OrderText("ORDERPASSWORD") : std::string();
        const int changed = RunWrite(
            db_,
            "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'B', RECEIVABLES = ?3, SALECLASSCODE = ?4, ISSUITE = ?5, "
            "ISGIFT = ?6, FETCHWAY = ?7, CLIENTTYPE = ?8, MEMBERID = ?9, MEMBERCLASSID = ?10, MEMBERCARDNO = ?11, "
            "ISFEEMEMBER = ?12, INVOICEHEAD = ?13, ISPRINTPRICE = ?14, PRINTTICKET = ?15, FAILTIME = ?16, "
            "ORDERPASSWORD = CASE WHEN ?17 = '' THEN coalesce(ORDERPASSWORD, ?18) ELSE ?17 END "
            "WHERE NODECODE = ?1 AND ORDERCODE = ?2 AND ORDERSTATUS = 'N'",
            {op_.nodeCode, orderCode_, MoneyOfCents(receivables_), OrderValue("SALECLASSCODE"),
             Flag(OrderText("ISSUITE"), "N"), action_ == "8" ? "Y" : Flag(OrderText("ISGIFT"), "N"),
             fetchWay.empty() ? Variant() : Variant(fetchWay), OrderValue("ClientType"), memberId,
             OrderValue("MEMBERCLASSID"), OrderValue("MEMBERCARDNO"), OrderValue("ISFeeMember"),
             OrderValue("InvoiceHead"), Flag(OrderText("ISPRINTPRICE"), "Y"), OrderValue("PRINTTICKET"), *failTime_,
             password, RandomDigits(12)});
        return changed == 1;
    }

    const std::string& action_;
    const std::string& saleSort_;
    std::optional<std::string> failTime_;
};

// A refusal of order handling's operations, with the core's code.
struct HandledRefused {
    int code;
};

int HandledCode(Step step) {
    switch (step) {
    case Step::Order: return kCoreOrderState;
    case Step::Account: return kCorePaySum;
    case Step::Credit:
    case Step::CreditLog: return kCoreCredit;
    case Step::GroupCeiling: return kCoreCeiling;
    case Step::MemberPay: return kCoreMemberPay;
    case Step::MemberPassword: return kCoreMemberPassword;
    case Step::ServerFault: return kCoreServerFault;
    default: return kCoreFailed;
    }
}

// An order booked at the box office, by the call centre or on the web,
// accounted where its tickets are taken. The money due is the order's own
// RECEIVABLES (its level rows were priced when it was booked). An order
// already paid ("R", online or by the call centre) is taken, not paid again:
// nothing is collected, charged or counted against the ceiling, and the money
// rows its payment wrote (with the sale point, operator and day of the
// payment) stay as they are; only an order paid without them gets them now,
// still in the payment's name where the order knows it.
class HandledSettlement {
public:
    HandledSettlement(SqliteDatabase& db, const BoxOfficeOperator& op, std::string ticketCentre,
                      const std::string& orderCode, const std::string& creditCompany,
                      const std::string& memberPassword, const DataPacket& payLines)
        : db_(db), op_(op), ticketCentre_(std::move(ticketCentre)), orderCode_(orderCode),
          creditCompany_(creditCompany), memberPassword_(memberPassword), payData_(payLines) {}

    int Run() {
        try {
            if (!HandlingGranted(db_, op_, "CanHandleOrder")) return kCoreNoRight;
            ReadOrder();
            const std::vector<PayLine> lines = ReadPayLines(payData_);
            if (lines.empty() || SumOf(lines) != receivables_) throw Refused{Step::Account};
            if (status_ == "R") {
                TakePaid(lines);
                return kCoreOk;
            }
            std::int64_t collectedHere = 0;
            std::int64_t creditCents = 0;
            for (const PayLine& line : lines) {
                collectedHere += line.cents;
                if (line.payMode == kCreditPayMode) creditCents += line.cents;
                try {
                    CheckCollected(line, orderCode_);
                } catch (const Refused& refused) {
                    if (refused.step == Step::Account) throw HandledRefused{kCoreNotCollected};
                    throw;
                }
            }
            if (HasLine(lines, kCreditPayMode)) ChargeCredit(db_, op_, orderCode_, creditCompany_, creditCents);
            if (HasLine(lines, kMemberCardPayMode)) ChargeMember(lines);
            AddToSaleCeiling(db_, op_, productCode_, ownerGroup_, collectedHere);
            WriteRows(lines);
            return kCoreOk;
        } catch (const Refused& refused) {
            return HandledCode(refused.step);
        } catch (const HandledRefused& refused) {
            return refused.code;
        }
    }

private:
    void ReadOrder() {
        AtStep(Step::Order, [&] {
            static const std::string kNoConnection;
            AskOrderRules(db_, OrderRoad::Take, {op_, kNoConnection}, orderCode_);
            const DataPacket head = QueryPacket(
                db_,
                "SELECT o.ORDERSTATUS, o.PRODUCTCODE, o.SEATCOUNT, o.RECEIVABLES, o.PAYMODECODE, o.MEMBERID, "
                "o.SALECLASSCODE, p.PRODUCTOWNERGROUP, o.PAYEEGROUP, o.PAYEE, o.GATHERINGTIME FROM QOR_ORDER_SHOW o "
                "LEFT JOIN QOR_PRODUCT p ON p.NODECODE = o.NODECODE AND p.PRODUCTCODE = o.PRODUCTCODE "
                "WHERE o.NODECODE = ? AND o.ORDERCODE = ?",
                {op_.nodeCode, orderCode_});
            if (head.rows.size() != 1) throw Refused{Step::Order};
            const PacketRow& row = head.rows.front();
            status_ = TextOf(head, row, "ORDERSTATUS");
            productCode_ = TextOf(head, row, "PRODUCTCODE");
            ownerGroup_ = TextOf(head, row, "PRODUCTOWNERGROUP");
            ownPayMode_ = TextOf(head, row, "PAYMODECODE");
            saleClass_ = TextOf(head, row, "SALECLASSCODE");
            payeeGroup_ = TextOf(head, row, "PAYEEGROUP");
            payee_ = TextOf(head, row, "PAYEE");
            if (const Variant& paidAt = ValueOf(head, row, "GATHERINGTIME"); !paidAt.IsNull())
                paidAt_ = paidAt.IsDateTime() ? DateTimeToServerText(paidAt.GetDateTime()) : TextOf(head, row, "GATHERINGTIME");
            memberId_ = WholeOf(ValueOf(head, row, "MEMBERID")).value_or(-1);
            seatCount_ = WholeOf(ValueOf(head, row, "SEATCOUNT")).value_or(-1);
            receivables_ = CentsOf(ValueOf(head, row, "RECEIVABLES")).value_or(-1);
            // The seats are the order's: held while it is booked, accounted once paid on the web.
            const std::int64_t held = QueryWhole(
                db_, "SELECT count(*) FROM QOR_SEAT_SHOW WHERE ORDERCODE = ? AND NODECODE = ? AND STATUS = ?",
                {orderCode_, op_.nodeCode, status_ == "R" ? "A" : "B"});
            if (held == 0 || held != seatCount_ || receivables_ < 0) throw Refused{Step::Order};
            if (DueOfLevelRows() != receivables_) throw Refused{Step::Order};
        });
    }

    // What the order is due as its stored level rows price it: each level
    // counts the order's seats of that level at list price, and their totals
    // add up. An order nobody priced is due nothing the server knows (-1).
    std::int64_t DueOfLevelRows() {
        const DataPacket levels = QueryPacket(
            db_,
            "SELECT d.SEATAMOUNT, d.TOTALPRICE, d.PRICE, pr.PRICE AS LISTPRICE, "
            "(SELECT count(*) FROM QOR_SEAT_SHOW s WHERE s.ORDERCODE = d.ORDERCODE AND s.NODECODE = d.NODECODE "
            "AND s.PRICELEVEL = d.PRICELEVEL AND s.STATUS IN ('A', 'B')) AS SEATS "
            "FROM QOR_ORDER_DISCOUNT_SHOW d "
            "LEFT JOIN QOR_PRICE_SHOW pr ON pr.NODECODE = d.NODECODE AND pr.PRODUCTCODE = ?3 "
            "AND pr.PRICELEVEL = d.PRICELEVEL "
            "WHERE d.NODECODE = ?1 AND d.ORDERCODE = ?2 AND d.SEATAMOUNT > 0",
            {op_.nodeCode, orderCode_, productCode_});
        std::int64_t due = 0, seats = 0;
        for (const PacketRow& level : levels.rows) {
            const auto amount = WholeOf(ValueOf(levels, level, "SEATAMOUNT"));
            const auto total = CentsOf(ValueOf(levels, level, "TOTALPRICE"));
            const auto price = CentsOf(ValueOf(levels, level, "PRICE"));
            const auto list = CentsOf(ValueOf(levels, level, "LISTPRICE"));
            if (!amount || !total || *total < 0 || !price || price != list ||
                WholeOf(ValueOf(levels, level, "SEATS")) != amount)
                return -1;
            due += *total;
            seats += *amount;
        }
        return seats == seatCount_ ? due : -1;
    }

    // A member-card line pays the whole order from the order's member, whose
    // pay password the clerk's side must know.
    void ChargeMember(const std::vector<PayLine>& lines) {
        if (lines.size() != 1 || memberId_ < 1) throw Refused{Step::MemberPay};
        std::string stored;
        AtStep(Step::MemberPassword, [&] {
            const DataPacket member = QueryPacket(
                db_, "SELECT pay_password FROM QOR_MEMBER WHERE NODECODE = ? AND MEMBER_ID = ?",
                {op_.nodeCode, memberId_});
            if (member.rows.size() == 1) stored = TextOf(member, member.rows.front(), "pay_password");
        });
        if (!SameSecret(memberPassword_, stored)) throw Refused{Step::MemberPassword};
        ChargeStoredValue(db_, op_.nodeCode, ticketCentre_, Variant(), Variant(), Variant(memberId_), receivables_,
                          Step::MemberPay);
    }

    // The order's pay mode: the line of the largest amount, the first of equals.
    static const PayLine& MainLine(const std::vector<PayLine>& lines) {
        const PayLine* main = &lines.front();
        for (const PayLine& line : lines)
            if (line.cents > main->cents) main = &line;
        return *main;
    }

    void TakePaid(const std::vector<PayLine>& lines) {
        const std::string now = NowText();
        bool reported = false;
        AtStep(Step::Report, [&] {
            reported = QueryWhole(db_, "SELECT count(*) FROM QOR_REPORT_SHOW WHERE NODECODE = ? AND ORDERCODE = ?",
                                  {op_.nodeCode, orderCode_}) > 0;
        });
        const std::string& payMode = ownPayMode_.empty() ? MainLine(lines).payMode : ownPayMode_;
        if (!reported) {
            BoxOfficeOperator payer = op_;
            if (!payeeGroup_.empty()) payer.groupCode = payeeGroup_;
            if (!payee_.empty()) payer.userCode = payee_;
            WriteMoneyRows(db_, payer,
                           {orderCode_, productCode_, payMode, saleClass_, {}, creditCompany_, seatCount_,
                            receivables_},
                           lines, paidAt_.empty() ? now : paidAt_);
        }
        MarkTaken(payMode, now);
    }

    void WriteRows(const std::vector<PayLine>& lines) {
        const std::string now = NowText();
        const PayLine& main = MainLine(lines);
        WriteMoneyRows(db_, op_,
                       {orderCode_, productCode_, main.payMode, saleClass_, {}, creditCompany_, seatCount_,
                        receivables_},
                       lines, now);
        MarkTaken(main.payMode, now);
    }

    void MarkTaken(const std::string& payMode, const std::string& now) {
        const std::string& node = op_.nodeCode;
        const std::string& code = orderCode_;
        AtStep(Step::Order, [&] {
            // Only the status read above: a second account of the same order changes nothing.
            const int changed = RunWrite(
                db_,
                "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'A', PAYMODECODE = ?4, PAYEENODE = ?1, "
                "PAYEEGROUP = coalesce(PAYEEGROUP, ?5), PAYEE = coalesce(PAYEE, ?6), "
                "GATHERINGTIME = coalesce(GATHERINGTIME, ?7), ORDERHANDLERUSER = ?6, ORDERHANDLERGROUP = ?5, "
                "ORDERHANDLERTIME = ?7 WHERE NODECODE = ?1 AND ORDERCODE = ?2 AND ORDERSTATUS = ?3",
                {node, code, status_, payMode, op_.groupCode, op_.userCode, now});
            if (changed != 1) throw Refused{Step::Order};
            if (status_ != "R" &&
                RunWrite(db_,
                         "UPDATE QOR_SEAT_SHOW SET STATUS = 'A' WHERE ORDERCODE = ? AND NODECODE = ? AND STATUS = 'B'",
                         {code, node}) != seatCount_)
                throw Refused{Step::Order};
        });
    }

    SqliteDatabase& db_;
    const BoxOfficeOperator& op_;
    const std::string ticketCentre_;
    const std::string& orderCode_;
    const std::string& creditCompany_;
    const std::string& memberPassword_;
    const DataPacket& payData_;
    std::string status_, productCode_, ownerGroup_, ownPayMode_, saleClass_;
    std::string payeeGroup_, payee_, paidAt_;  // who took the payment of a paid order, and when
    std::int64_t memberId_ = -1, seatCount_ = 0, receivables_ = 0;
};

// The operator's ticket centre, whose stored-value members may pay.
std::string TicketCentreOf(SqliteDatabase& db, const BoxOfficeOperator& op) {
    const auto info = ReadOperatorInfo(db, op.userCode);
    return info ? info->subOwnerCode : std::string();
}

}  // namespace

int SettleSale(SqliteDatabase& db, const OrderCaller& caller, const std::string& params,
               const DataPacket& orderData, const DataPacket& payLines) {
    const std::optional<SettlementParams> parsed = ParseParams(params);
    if (!parsed) return kSaleFailed;
    std::string ticketCentre = parsed->needCharge ? TicketCentreOf(db, caller.op) : std::string();
    return Settlement(db, caller, *parsed, orderData, payLines, std::move(ticketCentre)).Run();
}

int SettleCart(SqliteDatabase& db, const OrderCaller& caller, const std::string& params,
               const std::string& cartCode, const DataPacket& cartList, const DataPacket& payLines) {
    const std::optional<CartParams> parsed = ParseCartParams(params);
    if (!parsed) return kSaleFailed;
    std::string ticketCentre = parsed->needCharge ? TicketCentreOf(db, caller.op) : std::string();
    return CartSettlement(db, caller, *parsed, cartCode, cartList, payLines, std::move(ticketCentre)).Run();
}

bool StoreBooking(SqliteDatabase& db, const OrderCaller& caller, const std::string& action,
                  const std::string& saleSort, const std::string& orderCode, const DataPacket& orderData) {
    return !orderCode.empty() && Booking(db, caller, action, saleSort, orderCode, orderData).Run();
}

int SettleHandledOrder(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& orderCode,
                       const std::string& creditCompany, const std::string& memberPassword,
                       const DataPacket& payLines) {
    return HandledSettlement(db, op, TicketCentreOf(db, op), orderCode, creditCompany, memberPassword, payLines)
        .Run();
}

int CancelOrderInHandling(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& orderCode) {
    if (!HandlingGranted(db, op, "CanCancelOrder")) return kCoreNoRight;
    static const std::string kNoConnection;
    if (!OrderRulesAllow(db, OrderRoad::Cancel, {op, kNoConnection}, orderCode)) return kCoreOrderState;
    const std::string now = NowText();
    // A web order's cancel is "U", every other "C"; taken and cancelled orders stay as they are.
    if (RunWrite(db,
                 "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = CASE WHEN ORDERFROM = '3' THEN 'U' ELSE 'C' END, "
                 "ORDERHANDLERUSER = ?3, ORDERHANDLERGROUP = ?4, ORDERHANDLERTIME = ?5 "
                 "WHERE NODECODE = ?1 AND ORDERCODE = ?2 AND ORDERSTATUS IN ('N', 'B', 'R')",
                 {op.nodeCode, orderCode, op.userCode, op.groupCode, now}) != 1)
        return kCoreOrderState;
    RunWrite(db,
             "UPDATE QOR_SEAT_SHOW SET STATUS = 'F', ORDERCODE = NULL "
             "WHERE ORDERCODE = ? AND NODECODE = ? AND STATUS IN ('B', 'A')",
             {orderCode, op.nodeCode});
    return kCoreOk;
}

}  // namespace qor::platform
