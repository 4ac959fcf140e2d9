/*
 * Applies a sale policy to an order in two stages. PlanOrder walks the level rows and, for each
 * level with seats, locates its terms, prices it through PricePolicyLevel and collects gift-seat
 * bookmarks into a Plan. Only when every level succeeds does Calculate write level prices, seat
 * statuses, the header's RECEIVABLES and the pay line; any exception in a level becomes a
 * LevelFailure naming that level, and only a prompt is shown. The three families differ only in
 * the Walk and AmountDue they build: Batch writes no prices, and Edit never passes seats.
 * PriceAndStamp picks the kind from the policy level row and stamps the header through OrderStamp
 * after a successful calculation, while SetSaleClassOfListShow and SaleClassPrivilegeApply decide
 * which policies are offered and what the operator may change.
 */
#include "PolicyCalculate.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "Currency.h"
#include "PolicyPricing.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using platform::TBookmark;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace {

// The seat dataset of the order always shows the seats that have a level.
constexpr const char* kSeatFilter = "PRICELEVEL <> ''";
// Matches the Y or N that SetSaleClassOfListShow writes into ISView on every policy row.
constexpr const char* kOfferedFilter = " ISView = 'Y'";
// The SORTCODE of a gift policy. It turns on marking every seat of a percentage policy, sets the
// header's ISGIFT, and makes PolicyCalculate choose action '8'.
constexpr const char* kGiftSort = "08";

// Which calculation family runs: prices are not written by the cart print
// pass, seats are not marked by the edit one.
enum class Family { Sale, Edit, Batch };

// A level that could not be worked out; nothing has been written yet.
struct LevelFailure {
    // The PRICELEVEL text of the failed row, as it goes into the prompt after a leading space.
    std::string level;
};

// A field the dataset lacks counts the same as a null one, so PolicyKindOf moves on to the next
// term.
bool Filled(const TClientDataSet& ds, const char* name) {
    const TField* field = ds.FindField(name);
    return field && !field->IsNull();
}

// The term of the located policy level row; an empty one cannot be priced
// (a policy whose rows fill different terms).
const TField& Term(const TClientDataSet& policyLevels, const char* name) {
    // The runtime_error is caught in PlanOrder and becomes a LevelFailure, so an empty term stops
    // the whole order before any write.
    const TField& field = policyLevels.FieldByName(name);
    if (field.IsNull()) throw std::runtime_error(std::string(name) + " is empty for this level");
    return field;
}

void LocateLevel(TClientDataSet& policyLevels, const std::string& level) {
    // Moves the current row of policyLevels to this level; Term reads from that row right after.
    // PriceAndStamp judges the kind before this first move.
    if (!policyLevels.Locate("PRICELEVEL", Variant(level))) throw std::runtime_error("no terms for this level");
}



// The seats of each level in seat order, read once under the seat filter.
class SeatsByLevel {
public:
    explicit SeatsByLevel(TClientDataSet& seats) : seats_(seats) {}

    // Build runs on the first call only, so a walk that never needs seats never scans them. An
    // unknown level gets the empty none_, and the returned reference stays valid while this object
    // lives.
    const std::vector<TBookmark>& Of(const std::string& level) {
        if (!built_) Build();
        const auto it = byLevel_.find(level);
        return it == byLevel_.end() ? none_ : it->second;
    }

private:
    void Build() {
        seats_.FieldByName("STATUS");  // a seat that cannot be marked fails before anything is
        const TField& level = seats_.FieldByName("PRICELEVEL");
        // Reads under whatever filter is set, which Calculate sets to kSeatFilter, so seats
        // without a level are never listed. The scan leaves the seat cursor at Eof.
        for (seats_.First(); !seats_.Eof(); seats_.Next()) byLevel_[level.AsString()].push_back(seats_.GetBookmark());
        built_ = true;
    }

    TClientDataSet& seats_;
    bool built_ = false;
    std::unordered_map<std::string, std::vector<TBookmark>> byLevel_;
    const std::vector<TBookmark> none_;
};

// The bookmark lets WriteLevels return to this level row after the planning walk has moved past
// it.
struct LevelPrice {
    TBookmark row;
    Currency ticketPrice, total;
    std::optional<int> discount;  // package and gift kinds only
};

// Everything a calculation will write, worked out before the first write.
struct Plan {
    std::vector<LevelPrice> levels;
    std::vector<TBookmark> giftSeats;
    Currency total;
};

// The inputs of one calculation; the datasets are referenced, not owned.
struct Walk {
    Family family;
    TPolicyKind kind;
    TClientDataSet& levels;
    TClientDataSet* seats;  // null: no seat is marked
    TClientDataSet& policy;
    TClientDataSet& policyLevels;
    // Passed to PricePolicyLevel as is; every gift caller passes 0.
    int rounding;
};

// One level row with seats: its prices and gift seats into the plan.
void PlanLevel(const Walk& w, const std::string& level, int count, Currency price, SeatsByLevel* seats,
               bool markAll, Plan& plan) {
    // False only for the cart print pass, which neither reads prices nor adds to the plan's levels
    // or total.
    const bool prices = w.family != Family::Batch;
    // Taken now, while PlanOrder's loop stands on this level row.
    LevelPrice out{w.levels.GetBookmark(), {}, {}, {}};
    // The logic_error is caught in PlanOrder like any other exception and reported as a failed
    // level.
    if (w.kind == TPolicyKind::None) throw std::logic_error("no policy kind");
    // The batch pass of a percentage policy prices nothing and reads no term.
    if (prices || w.kind != TPolicyKind::Percentage) {
        LocateLevel(w.policyLevels, level);
        PolicyLevelTerms terms;
        // TICKETNUM comes from the policy header row, not the level row, and is read for the
        // package and gift kinds.
        if (w.kind != TPolicyKind::Percentage) terms.ticketNum = w.policy.FieldByName("TICKETNUM").AsInteger();
        if (w.kind == TPolicyKind::Package)
            terms.totalPrices = Currency::FromDouble(Term(w.policyLevels, "TOTALPRICES").AsFloat());
        if (w.kind == TPolicyKind::Gift) terms.giftNum = Term(w.policyLevels, "GIFTNUM").AsInteger();
        if (w.kind == TPolicyKind::Percentage) terms.discount = Term(w.policyLevels, "DISCOUNT").AsInteger();
        const PolicyLevelPrice priced = PricePolicyLevel(w.kind, price, count, terms, w.rounding);
        out.ticketPrice = priced.ticketPrice;
        out.total = priced.total;
        out.discount = priced.discount;
        if (seats && w.kind == TPolicyKind::Gift) {
            // In every group of N + M seats the first M are free.
            const std::vector<TBookmark>& of = seats->Of(level);
            // Example: groupSize 3, groups 2, giftsPerGroup 1 and 7 seats give grouped 6, so seats
            // 0 and 3 become gifts and seat 6 is paid. With groupSize 0, grouped is 0 and the loop
            // body never runs, so the modulo is never reached.
            const auto group = static_cast<std::size_t>(priced.groupSize);
            const std::size_t grouped = static_cast<std::size_t>(priced.groups) * group;
            for (std::size_t i = 0; i < of.size() && i < grouped; ++i)
                if (static_cast<int>(i % group) < priced.giftsPerGroup) plan.giftSeats.push_back(of[i]);
        }
    }
    // A percentage policy with the gift sort code marks every seat of the level as a gift. In the
    // batch pass of such a policy this is the only work done, since the terms block above is
    // skipped.
    if (seats && markAll && w.kind == TPolicyKind::Percentage) {
        const std::vector<TBookmark>& of = seats->Of(level);
        plan.giftSeats.insert(plan.giftSeats.end(), of.begin(), of.end());
    }
    // In the batch pass nothing is added here, so plan.levels stays empty and WriteLevels is not
    // called.
    if (prices) {
        plan.total += out.total;
        plan.levels.push_back(out);
    }
}

// Throws LevelFailure naming the first level that could not be worked out.
Plan PlanOrder(const Walk& w) {
    const bool prices = w.family != Family::Batch;
    const TField& level = w.levels.FieldByName("PRICELEVEL");
    const TField& amount = w.levels.FieldByName("SEATAMOUNT");
    // PRICE is required only when prices are written; the batch pass gives PlanLevel an empty
    // Currency instead.
    const TField* price = prices ? &w.levels.FieldByName("PRICE") : nullptr;
    // SORTCODE is read once here, from the policy header row, and only when there are seats and
    // the kind is percentage.
    const bool markAll =
        w.seats && w.kind == TPolicyKind::Percentage && w.policy.FieldByName("SORTCODE").AsString() == kGiftSort;
    std::optional<SeatsByLevel> seats;
    if (w.seats) seats.emplace(*w.seats);

    Plan plan;
    // These field lookups sit outside the try, so an exception from them is not turned into a
    // LevelFailure and leaves Calculate unhandled.
    for (w.levels.First(); !w.levels.Eof(); w.levels.Next()) {
        const int count = amount.AsInteger();
        // Rows with zero or negative SEATAMOUNT are skipped before any term lookup, so a level
        // with no terms fails only when it has seats.
        if (count <= 0) continue;
        const std::string l = level.AsString();
        try {
            PlanLevel(w, l, count, price ? Currency::FromDouble(price->AsFloat()) : Currency{},
                      seats ? &*seats : nullptr, markAll, plan);
        } catch (const std::exception&) {
            // Any std::exception from the level, including a missing STATUS or PRICE value, is
            // reported under this level's name. The partial plan is dropped, so earlier levels are
            // not written either.
            throw LevelFailure{l};
        }
    }
    return plan;
}

// withDiscount is false for the percentage kind, so only the package and gift kinds write
// DISCOUNT, and only where PricePolicyLevel gave one. Each row is reached by bookmark and posted
// on its own.
void WriteLevels(TClientDataSet& levels, const Plan& plan, bool withDiscount) {
    TField& ticketPrice = levels.FieldByName("TICKETPRICE");
    TField& total = levels.FieldByName("TOTALPRICE");
    TField* discount = withDiscount ? &levels.FieldByName("DISCOUNT") : nullptr;
    for (const LevelPrice& l : plan.levels) {
        levels.GotoBookmark(l.row);
        levels.Edit();
        ticketPrice.SetAsFloat(l.ticketPrice.ToDouble());
        total.SetAsFloat(l.total.ToDouble());
        if (discount && l.discount) discount->SetAsInteger(*l.discount);
        levels.Post();
    }
}

// Sets STATUS to G on each planned seat while the seat filter is still on; a bookmark listed twice
// is simply rewritten.
void MarkGiftSeats(TClientDataSet& seats, const std::vector<TBookmark>& giftSeats) {
    TField& status = seats.FieldByName("STATUS");
    for (TBookmark seat : giftSeats) {
        seats.GotoBookmark(seat);
        seats.Edit();
        status.SetAsString("G");
        seats.Post();
    }
}

// Either pointer may be null: the batch pass passes both null, and a pay line flag other than N
// gives a null payLines.
struct AmountDue {
    TClientDataSet* order;     // null: no header is written
    TClientDataSet* payLines;  // null: the pay lines stay
};

// Runs one calculation: plan, then write levels, seats, amount due and pay
// line; on a failed level only the prompt is shown.
bool Calculate(const Walk& w, AmountDue due) {
    // The optional keeps controls disabled until Calculate returns. The seat filter set here stays
    // on afterwards.
    std::optional<platform::ScopedDisableControls> off;
    if (w.seats) {
        off.emplace(*w.seats);
        w.seats->SetFilter(kSeatFilter);
        w.seats->SetFiltered(true);
    }
    // Fields of the amount due are resolved first, so a missing one changes nothing.
    TField* receivables = due.order ? &due.order->FieldByName("RECEIVABLES") : nullptr;
    TField* payMode = due.payLines ? &due.payLines->FieldByName("PAYMODECODE") : nullptr;
    TField* received = due.payLines ? &due.payLines->FieldByName("RELACCEPTABLES") : nullptr;

    Plan plan;
    try {
        plan = PlanOrder(w);
    } catch (const LevelFailure& failure) {
        // Batch uses the seat-failure text because that pass only handles seats. Nothing has been
        // written at this point.
        platform::ShowPromptMessage(
            " " + failure.level + (w.family == Family::Batch ? kLevelSeatFailText : kLevelPriceFailText),
            platform::kCaptionPrompt);
        return false;
    }

    // The writes run in a fixed order: levels, then seats, then header, then pay line. They run
    // only after the whole plan exists.
    if (w.family != Family::Batch) WriteLevels(w.levels, plan, w.kind != TPolicyKind::Percentage);
    if (w.seats) MarkGiftSeats(*w.seats, plan.giftSeats);
    if (receivables) {
        due.order->Edit();
        receivables->SetAsFloat(plan.total.ToDouble());
        due.order->Post();
    }
    if (due.payLines) {
        due.payLines->Edit();  // appends the line when there is none
        payMode->SetAsString("X");
        received->SetAsFloat(plan.total.ToDouble());
        due.payLines->Post();
    }
    return true;
}

// Only the exact value N enables the rewrite; an empty flag or any other text leaves the pay lines
// alone.
TClientDataSet* PayLinesFor(TClientDataSet& payLines, const std::string& payLineFlag) {
    return payLineFlag == "N" ? &payLines : nullptr;
}

// The header's policy fields, resolved before the calculation writes anything.
class OrderStamp {
public:
    // All fields are resolved here, and PriceAndStamp builds this before Calculate, so a missing
    // header or policy field throws before any price is written.
    OrderStamp(TClientDataSet& order, TClientDataSet& policy)
        : order_(order),
          code_(order.FieldByName("SALECLASSCODE")),
          suite_(order.FieldByName("ISSUITE")),
          printPrice_(order.FieldByName("ISPRINTPRICE")),
          gift_(order.FieldByName("ISGIFT")),
          policySuite_(policy.FieldByName("ISSUITE")),
          policyPrinted_(policy.FieldByName("ISPRINTED")),
          policySort_(policy.FieldByName("SORTCODE")) {}

    // True for a gift policy.
    bool Write(const std::string& saleClassCode) {
        // Compared without trimming, while SaleSort returns the trimmed code.
        const bool isGift = policySort_.AsString() == kGiftSort;
        order_.Edit();
        code_.SetAsString(saleClassCode);
        suite_.SetAsString(policySuite_.AsString());
        printPrice_.SetAsString(policyPrinted_.AsString());
        gift_.SetAsString(isGift ? "Y" : "N");
        order_.Post();
        return isGift;
    }
    // PolicyCalculate compares this trimmed code with kGiftSort to choose the action.
    std::string SaleSort() const { return Trim(policySort_.AsString()); }

private:
    TClientDataSet& order_;
    TField &code_, &suite_, &printPrice_, &gift_;
    const TField &policySuite_, &policyPrinted_, &policySort_;
};

// Returns false so a caller can return the warning's result directly.
bool WarnPolicyData() {
    platform::ShowWarningMessage(kPolicyDataErrorText, platform::kCaptionWarning);
    return false;
}

struct Stamped {
    bool isGift;
    std::string saleSort;
};

// Both families' dispatch on the kind of the current level row, then the
// header stamp; empty when the order was not priced.
std::optional<Stamped> PriceAndStamp(Family family, TClientDataSet& order, TClientDataSet& levels,
                                     TClientDataSet* payLines, TClientDataSet* seats, const std::string& saleClassCode,
                                     int rounding, TClientDataSet& policy, TClientDataSet& policyLevels) {
    // Judged on the current policy level row before Calculate moves it with Locate.
    const TPolicyKind kind = PolicyKindOf(policyLevels);
    if (kind == TPolicyKind::None) {
        WarnPolicyData();
        return std::nullopt;
    }
    OrderStamp stamp(order, policy);
    // Packages never mark seats; the gift kind takes no rounding.
    TClientDataSet* kindSeats = kind == TPolicyKind::Package ? nullptr : seats;
    const int mode = kind == TPolicyKind::Gift ? 0 : rounding;
    // On failure the header is not stamped and no out-parameter changes, because the stamp is
    // written only after Calculate succeeds.
    if (!Calculate({family, kind, levels, kindSeats, policy, policyLevels, mode}, {&order, payLines}))
        return std::nullopt;
    const bool isGift = stamp.Write(saleClassCode);
    return Stamped{isGift, stamp.SaleSort()};
}

// A line matches only when the whole text before its first '=' equals the code: "A01=0" gives "0"
// for A01, while "A011=0" does not match. The first matching line wins, and with none the result
// is nullopt, which equals neither "0" nor "3".
std::optional<std::string> EligibilityOf(const std::vector<std::string>& eligibility, const std::string& code) {
    for (const std::string& line : eligibility) {
        const auto eq = line.find('=');
        if (eq != std::string::npos && line.compare(0, eq, code) == 0) return Trim(line.substr(eq + 1));
    }
    return std::nullopt;
}

// The policy names the member's class at one of the levels it has terms for.
bool IsMemberClassPolicy(TClientDataSet& policyLevels, TClientDataSet& privileges, const std::string& memberClassId) {
    if (!policyLevels.Active() || !privileges.Active()) return false;
    // Each Locate moves the current row of policyLevels and privileges. The first level having
    // both terms and a member privilege row ends the search.
    for (std::string_view letter : FPriceLevel) {
        const std::string level(letter);
        if (policyLevels.Locate("PRICELEVEL", Variant(level)) &&
            privileges.Locate("OBJECTCODE;OBJECTTYPE;SALECLASSLEVEL",
                              {Variant(memberClassId), Variant("M"), Variant(level)}))
            return true;
    }
    return false;
}

}  // namespace

// The checks run in order, so a row filling TOTALPRICES and another term is a package, and GIFTNUM
// wins over DISCOUNT.
TPolicyKind PolicyKindOf(const TClientDataSet& policyLevels) {
    if (!policyLevels.Active() || policyLevels.IsEmpty()) return TPolicyKind::None;
    if (Filled(policyLevels, "TOTALPRICES")) return TPolicyKind::Package;
    if (Filled(policyLevels, "GIFTNUM")) return TPolicyKind::Gift;
    if (Filled(policyLevels, "DISCOUNT")) return TPolicyKind::Percentage;
    return TPolicyKind::None;
}

// --- the sale calculation -----------------------------------------------------

bool PolicyCalculate(TClientDataSet& order, TClientDataSet& levels, TClientDataSet& payLines, TClientDataSet& seats,
                     const std::string& saleClassCode, const std::string& payLineFlag, int rounding,
                     std::string& saleSort, std::string& action, std::string& chosenCode, bool& isGift,
                     TClientDataSet& policy, TClientDataSet& policyLevels) {
    // Seats are always offered here; PriceAndStamp drops them for a package.
    const std::optional<Stamped> stamped =
        PriceAndStamp(Family::Sale, order, levels, PayLinesFor(payLines, payLineFlag), &seats, saleClassCode,
                      rounding, policy, policyLevels);
    if (!stamped) return false;
    // Set only after a successful calculation, together with the other out-parameters.
    chosenCode = saleClassCode;
    isGift = stamped->isGift;
    saleSort = stamped->saleSort;
    action.assign(1, saleSort == kGiftSort ? '8' : '1');
    return true;
}

bool TotalPriceCal(TClientDataSet& order, TClientDataSet& levels, TClientDataSet& payLines,
                   const std::string& payLineFlag, int rounding, TClientDataSet& policy, TClientDataSet& policyLevels) {
    // Unlike PolicyCalculate, these entry points force the kind without reading the policy's terms
    // first, and they neither stamp the header nor set SaleSort or IsGift.
    return Calculate({Family::Sale, TPolicyKind::Package, levels, nullptr, policy, policyLevels, rounding},
                     {&order, PayLinesFor(payLines, payLineFlag)});
}

bool GiftNumCal(TClientDataSet& order, TClientDataSet& levels, TClientDataSet& payLines, TClientDataSet& seats,
                const std::string& payLineFlag, TClientDataSet& policy, TClientDataSet& policyLevels) {
    return Calculate({Family::Sale, TPolicyKind::Gift, levels, &seats, policy, policyLevels, 0},
                     {&order, PayLinesFor(payLines, payLineFlag)});
}

bool DiscountCal(TClientDataSet& order, TClientDataSet& levels, TClientDataSet& payLines, TClientDataSet& seats,
                 const std::string& payLineFlag, int rounding, TClientDataSet& policy, TClientDataSet& policyLevels) {
    return Calculate({Family::Sale, TPolicyKind::Percentage, levels, &seats, policy, policyLevels, rounding},
                     {&order, PayLinesFor(payLines, payLineFlag)});
}

// --- the edit calculation -----------------------------------------------------

bool PolicyCalculateByEdit(TClientDataSet& order, TClientDataSet& levels, TClientDataSet& payLines,
                           const std::string& saleClassCode, int rounding, TClientDataSet& policy,
                           TClientDataSet& policyLevels) {
    // The pay lines are passed directly, so the edit family always rewrites the current pay line,
    // and no seat dataset is given.
    return PriceAndStamp(Family::Edit, order, levels, &payLines, nullptr, saleClassCode, rounding, policy,
                         policyLevels)
        .has_value();
}

bool TotalPriceCalByEdit(TClientDataSet& order, TClientDataSet& levels, TClientDataSet& payLines, int rounding,
                         TClientDataSet& policy, TClientDataSet& policyLevels) {
    return Calculate({Family::Edit, TPolicyKind::Package, levels, nullptr, policy, policyLevels, rounding},
                     {&order, &payLines});
}

bool GiftNumCalByEdit(TClientDataSet& order, TClientDataSet& levels, TClientDataSet& payLines, TClientDataSet& policy,
                      TClientDataSet& policyLevels) {
    return Calculate({Family::Edit, TPolicyKind::Gift, levels, nullptr, policy, policyLevels, 0},
                     {&order, &payLines});
}

bool DiscountCalByEdit(TClientDataSet& order, TClientDataSet& levels, TClientDataSet& payLines, int rounding,
                       TClientDataSet& policy, TClientDataSet& policyLevels) {
    return Calculate({Family::Edit, TPolicyKind::Percentage, levels, nullptr, policy, policyLevels, rounding},
                     {&order, &payLines});
}

// --- the cart print pass --------------------------------------------------------

bool PolicyCalculateByBatch(TClientDataSet& levels, TClientDataSet& payLines, TClientDataSet& seats,
                            TClientDataSet& policy, TClientDataSet& policyLevels) {
    // A package returns true with nothing done, since packages mark no seats and this pass writes
    // no prices.
    switch (PolicyKindOf(policyLevels)) {
        case TPolicyKind::Package: return true;
        case TPolicyKind::Gift: return GiftNumCalByBatch(levels, payLines, seats, policy, policyLevels);
        case TPolicyKind::Percentage: return DiscountCalByBatch(levels, payLines, seats, policy, policyLevels);
        case TPolicyKind::None: break;
    }
    return WarnPolicyData();
}

bool GiftNumCalByBatch(TClientDataSet& levels, TClientDataSet& /*payLines*/, TClientDataSet& seats,
                       TClientDataSet& policy, TClientDataSet& policyLevels) {
    // With both AmountDue pointers null, neither the header nor the pay lines are touched; the pay
    // lines parameter is not used.
    return Calculate({Family::Batch, TPolicyKind::Gift, levels, &seats, policy, policyLevels, 0}, {nullptr, nullptr});
}

bool DiscountCalByBatch(TClientDataSet& levels, TClientDataSet& /*payLines*/, TClientDataSet& seats,
                        TClientDataSet& policy, TClientDataSet& policyLevels) {
    // Rounding is 0 here because this pass prices nothing. Without the gift sort code the plan
    // stays empty, nothing is written, and the result is true.
    return Calculate({Family::Batch, TPolicyKind::Percentage, levels, &seats, policy, policyLevels, 0},
                     {nullptr, nullptr});
}

// --- rights and the offered list --------------------------------------------------

void SaleClassPrivilegeApply(TClientDataSet& privileges, const std::string& userLevel, const std::string& groupCode,
                             const std::string& /*saleClassCode*/, const std::string& memberClassId,
                             bool& canChangeDiscount, bool& canChangePrint) {
    // Both rights are cleared first, so an inactive dataset or no matching row leaves the operator
    // with neither.
    canChangeDiscount = false;
    canChangePrint = false;
    if (!privileges.Active()) return;
    const std::string object = userLevel == "A" ? "C" : userLevel;
    // The lookups are tried in order and stop at the first hit, which leaves the privilege cursor
    // on the row the two flags are read from.
    const bool found =
        privileges.Locate("GROUPCODE;OBJECTCODE", {Variant(groupCode), Variant(object)}) ||
        privileges.Locate("OBJECTCODE;OBJECTTYPE", {Variant(memberClassId), Variant("M")}) ||
        privileges.Locate("OBJECTCODE", Variant("(SYSTEM)"));
    if (!found) return;
    canChangeDiscount = privileges.FieldByName("CHANGEDISCOUNT").AsString() == "Y";
    canChangePrint = privileges.FieldByName("CHANGEPRINT").AsString() == "Y";
}

void SetSaleClassOfListShow(TClientDataSet& saleClass, TClientDataSet& policyLevels, TClientDataSet& privileges,
                            const std::vector<std::string>& eligibility, bool isMember,
                            const std::string& memberClassId, std::string& chosenCode) {
    // The filter is dropped so every policy is marked, not only the ones offered last time.
    saleClass.SetFiltered(false);
    const TField& code = saleClass.FieldByName("SALECLASSCODE");
    TField& view = saleClass.FieldByName("ISView");
    {
        platform::ScopedDisableControls off(saleClass);
        bool memberFound = false;
        for (saleClass.First(); !saleClass.Eof(); saleClass.Next()) {
            const std::string policyCode = code.AsString();
            const std::optional<std::string> eligible = EligibilityOf(eligibility, policyCode);
            // An eligibility of "0" is offered to anyone; "3" is offered only to a member with a
            // matching class policy.
            bool offered = eligible == "0";
            if (isMember && (eligible == "0" || eligible == "3") &&
                IsMemberClassPolicy(policyLevels, privileges, memberClassId)) {
                offered = true;
                // Only the first member class policy becomes the choice; without one, a code
                // passed in non-empty stays the choice.
                if (!memberFound) chosenCode = policyCode;
                memberFound = true;
            }
            saleClass.Edit();
            view.SetAsString(offered ? "Y" : "N");
            saleClass.Post();
        }
    }
    saleClass.SetFilter(kOfferedFilter);
    saleClass.SetFiltered(true);
    saleClass.First();
    if (!chosenCode.empty()) {
        // The Locate result is ignored: when the chosen code is not offered, the cursor stays on
        // the first offered row and chosenCode keeps the code.
        saleClass.Locate("SALECLASSCODE", Variant(chosenCode));
        return;
    }
    // Starts from the first offered row and switches to the ordinary-ticket policy when it is
    // offered. With no offered row and no ordinary ticket, chosenCode stays empty.
    if (!saleClass.IsEmpty()) chosenCode = code.AsString();
    if (saleClass.Locate("CNAME", Variant(kOrdinaryTicketName))) chosenCode = code.AsString();
}

}  // namespace qor
