/*
 * Decides whether a sale class could have priced a client's per-level totals. SaleClassGives drops
 * levels with no seats, reads the rounding switch and the class's per-level terms, then tries each
 * policy kind those terms name through PolicyGives. Only if no kind matches does it ask
 * MayGiveFreeDiscount, and then FreeDiscountGives searches every whole discount. Every comparison
 * is in whole hundredths through CentsOf, so a level matches only to the cent.
 */
#include "OrderPrice.h"

#include <exception>
#include <map>
#include <optional>
#include <set>

#include "Currency.h"
#include "OrderPackets.h"
#include "OrderStore.h"
#include "PacketShape.h"
#include "PolicyPricing.h"
#include "StringUtils.h"

namespace qor::platform {

namespace {

// The discount box takes four digits and no sign.
constexpr int kMaxFreeDiscount = 9999;

struct LevelTerms {
    Variant totalPrices, giftNum, discount;
};

// A row's kind is its first non-null term in the order package, gift, percentage; a row filling
// several counts only as the first.
TPolicyKind KindOf(const LevelTerms& t) {
    if (!t.totalPrices.IsNull()) return TPolicyKind::Package;
    if (!t.giftNum.IsNull()) return TPolicyKind::Gift;
    if (!t.discount.IsNull()) return TPolicyKind::Percentage;
    return TPolicyKind::None;
}

// Going through a double runs computed amounts through the same bounds and rounding as client
// money; an amount past kMaxMoney gives nothing, which never equals a level's total.
std::optional<std::int64_t> CentsOfAmount(Currency amount) { return CentsOf(Variant(amount.ToDouble())); }

// The box office reads the switch's every row and keeps the last.
int PriceRounding(SqliteDatabase& db) {
    const DataPacket rows = QueryPacket(
        db, "SELECT ISVALID FROM QOR_SYSINFO_SHOW WHERE CUSTOMMODULE = 'POSTTICKETPRICE_SORT' ORDER BY rowid", {});
    if (rows.rows.empty()) return 0;
    const Variant& value = rows.rows.back().values[0];
    // A null or non-numeric switch reads as 0. With rows "1" then "2", the last wins and the
    // rounding is 2.
    return TryStrToInt(value.IsNull() ? std::string() : value.GetString()).value_or(0);
}

// The policy's price of every level under one kind (a policy's rows fill one
// term, and the dialog judges the kind on whichever row it stands).
bool PolicyGives(TPolicyKind kind, int ticketNum, const std::map<std::string, LevelTerms>& terms, int rounding,
                 const std::vector<PricedLevel>& levels) {
    for (const PricedLevel& l : levels) {
        const auto found = terms.find(l.level);
        // One level without a row in the class fails the whole kind.
        if (found == terms.end()) return false;
        const LevelTerms& t = found->second;
        PolicyLevelTerms in;
        in.ticketNum = ticketNum;
        try {
            if (kind == TPolicyKind::Package) {
                if (t.totalPrices.IsNull()) return false;
                in.totalPrices = Currency::FromDouble(t.totalPrices.AsNumber());
            } else if (kind == TPolicyKind::Gift) {
                // Gift and discount terms must be whole numbers; a fractional or textual term
                // fails the kind.
                if (!WholeOf(t.giftNum)) return false;
                in.giftNum = static_cast<int>(*WholeOf(t.giftNum));
            } else {
                if (!WholeOf(t.discount)) return false;
                in.discount = static_cast<int>(*WholeOf(t.discount));
            }
            const PolicyLevelPrice priced =
                PricePolicyLevel(kind, Currency::FromDouble(l.listPrice), static_cast<int>(l.seats), in,
                                 kind == TPolicyKind::Gift ? 0 : rounding);
            if (CentsOfAmount(priced.total) != l.totalCents) return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

bool FreeDiscountGives(int rounding, const std::vector<PricedLevel>& levels) {
    // Tries each discount in turn and stops at the first one that gives every level its total, so
    // the worst case is 10000 passes over the levels.
    for (int d = 0; d <= kMaxFreeDiscount; ++d) {
        bool all = true;
        for (const PricedLevel& l : levels) {
            const double p = FreeDiscountTicketPrice(l.listPrice, d, rounding);
            // The per-ticket price is multiplied by the seats before the single rounding to
            // hundredths.
            if (CentsOf(Variant(static_cast<double>(l.seats) * p)) != l.totalCents) {
                all = false;
                break;
            }
        }
        if (all) return true;
    }
    return false;
}

// The dialog's discount box opens on the first privilege row of the class
// for the operator's group and level, else of the member's class, else the
// system's. The member's class is not the server's to know here, so any
// member-class row that allows it counts.
bool MayGiveFreeDiscount(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& productCode,
                         const std::string& saleClassCode) {
    // An operator of level "A" is looked up under object code "C".
    const std::string object = op.userLevel == "A" ? "C" : op.userLevel;
    const char* head =
        "SELECT CHANGEDISCOUNT FROM QOR_SALECLASSPRIVILEGES WHERE NODECODE = ? AND PRODUCTCODE = ? "
        "AND SALECLASSCODE = ? ";
    const DataPacket own = QueryPacket(
        db, std::string(head) + "AND GROUPCODE = ? AND OBJECTCODE = ? ORDER BY OBJECTCODE, SALECLASSLEVEL LIMIT 1",
        {op.nodeCode, productCode, saleClassCode, op.groupCode, object});
    auto yes = [](const DataPacket& p) {
        return !p.rows.empty() && !p.rows.front().values[0].IsNull() && p.rows.front().values[0].GetString() == "Y";
    };
    // A row for the operator's own group and level decides alone, even when it says no; member and
    // system rows count only when there is none.
    if (!own.rows.empty()) return yes(own);
    const DataPacket member =
        QueryPacket(db, std::string(head) + "AND OBJECTTYPE = 'M' AND CHANGEDISCOUNT = 'Y' LIMIT 1",
                    {op.nodeCode, productCode, saleClassCode});
    if (yes(member)) return true;
    const DataPacket system = QueryPacket(
        db, std::string(head) + "AND OBJECTCODE = '(SYSTEM)' ORDER BY OBJECTCODE, SALECLASSLEVEL LIMIT 1",
        {op.nodeCode, productCode, saleClassCode});
    return yes(system);
}

}  // namespace

bool SaleClassGives(SqliteDatabase& db, const BoxOfficeOperator& op, const std::string& productCode,
                    const std::string& saleClassCode, const std::vector<PricedLevel>& levels) {
    std::vector<PricedLevel> priced;
    for (const PricedLevel& l : levels)
        if (l.seats > 0) priced.push_back(l);
    const int rounding = PriceRounding(db);

    const DataPacket rows = QueryPacket(
        db,
        "SELECT PRICELEVEL, TOTALPRICES, GIFTNUM, DISCOUNT FROM QOR_SALECLASSLEVEL WHERE NODECODE = ? "
        "AND PRODUCTCODE = ? AND SALECLASSCODE = ?",
        {op.nodeCode, productCode, saleClassCode});
    std::map<std::string, LevelTerms> terms;
    std::set<TPolicyKind> kinds;
    for (const PacketRow& row : rows.rows) {
        const LevelTerms t{row.values[1], row.values[2], row.values[3]};
        // The level key of a null PRICELEVEL is the empty string, and a later row for the same
        // level replaces an earlier one.
        terms[row.values[0].IsNull() ? std::string() : row.values[0].GetString()] = t;
        // The set tries each kind once, in the enum's order.
        if (KindOf(t) != TPolicyKind::None) kinds.insert(KindOf(t));
    }
    const int ticketNum = static_cast<int>(
        QueryWhole(db,
                   "SELECT TICKETNUM FROM QOR_SALECLASS WHERE NODECODE = ? AND PRODUCTCODE = ? AND SALECLASSCODE = ?",
                   {op.nodeCode, productCode, saleClassCode}));
    for (TPolicyKind kind : kinds)
        if (PolicyGives(kind, ticketNum, terms, rounding, priced)) return true;
    // The privilege queries run first, so the discount search runs only when the operator may give
    // one.
    return MayGiveFreeDiscount(db, op, productCode, saleClassCode) && FreeDiscountGives(rounding, priced);
}

}  // namespace qor::platform
