/*
 * Decides which sale classes a seat selection may use. ParseLevelCounts turns level=count text
 * into one count per price level. SaleClassApplyCode grades the current sale-class row against its
 * level terms and privileges. SaleClassApply walks every row, keeps the classes graded eligible or
 * member-only as "code=grade" lines and joins them into SaleClassCodeStr_. Grading moves the
 * cursors of the level and privilege sets, so callers cannot rely on where those sets stand
 * afterwards.
 */
#include "SaleClassApply.h"

#include "Clock.h"
#include "QORContext.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketOfficeShowImpl.h"

namespace qor {

using platform::DateTime;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace {

enum class PolicyKind { Package, Gift, Percentage };

// True only when the field exists and holds a value; a missing field counts as having no value.
bool HasValue(const TClientDataSet& ds, const char* name) {
    const TField* field = ds.FindField(name);
    return field && !field->IsNull();
}

// An empty time stands for the start of the calendar.
DateTime TimeValue(const TClientDataSet& ds, const char* name) {
    // Null, missing and empty-text times all give the default DateTime. An empty APPLYTIME
    // therefore always lets the class start, and an empty ENDTIME leaves now later than the end.
    const TField* field = ds.FindField(name);
    if (!field || field->IsNull() || (field->DataType() == platform::FieldType::String && field->AsString().empty()))
        return DateTime{};
    return field->AsDateTime();
}

int IntValue(const TClientDataSet& ds, const char* name) {
    const TField* field = ds.FindField(name);
    // A missing or null field gives 0.
    return field && !field->IsNull() ? field->AsInteger() : 0;
}

bool HasMemberPrivilege(TClientDataSet& privileges, const std::string& level) {
    // Locate moves the privilege cursor to a member ('M') row of this level, so any ISVALID read
    // must come before this call.
    return privileges.Locate("OBJECTTYPE;SALECLASSLEVEL", {Variant("M"), Variant(level)});
}


}  // namespace

// Names match FPriceLevel case-insensitively. A line without '=' is skipped, and a count that is
// not a number reads 0. A level named twice keeps its last count: "A=4" followed by "a=6" gives 6
// for A.
TLevelCounts ParseLevelCounts(const std::string& text) {
    TLevelCounts counts{};
    for (const std::string& line : SplitLines(text)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        for (std::size_t i = 0; i < FPriceLevel.size(); ++i)
            if (SameText(name, FPriceLevel[i])) counts[i] = TryStrToInt(Trim(line.substr(eq + 1))).value_or(0);
    }
    return counts;
}

int SaleClassApplyCode(const TLevelCounts& counts, TClientDataSet& saleClassSet, TClientDataSet& levelSet,
                       TClientDataSet& privilegeSet, const std::string& groupCode, const std::string& userLevel,
                       DateTime now) {
    // Outside APPLYTIME..ENDTIME the class is not open.
    if (now < TimeValue(saleClassSet, "APPLYTIME") || now > TimeValue(saleClassSet, "ENDTIME")) return scaNotOpen;

    // The class's first level row tells its kind.
    if (!levelSet.Active() || levelSet.IsEmpty()) return scaNotOpen;
    // The kind comes from the first row only: TOTALPRICES makes it a package, otherwise GIFTNUM a
    // gift, otherwise DISCOUNT a percentage. A row with none of these is graded not open.
    levelSet.First();
    PolicyKind kind;
    if (HasValue(levelSet, "TOTALPRICES"))
        kind = PolicyKind::Package;
    else if (HasValue(levelSet, "GIFTNUM"))
        kind = PolicyKind::Gift;
    else if (HasValue(levelSet, "DISCOUNT"))
        kind = PolicyKind::Percentage;
    else
        return scaNotOpen;

    const int ticketNum = IntValue(saleClassSet, "TICKETNUM");
    // User level "A" looks up privileges under object code "C".
    const std::string objectCode = userLevel == "A" ? "C" : userLevel;
    const bool privilegesOpen = privilegeSet.Active();
    for (std::size_t i = 0; i < FPriceLevel.size(); ++i) {
        const int count = counts[i];
        // Levels without seats are not checked. With no seats at all, an open class that has a
        // kind is eligible.
        if (count <= 0) continue;
        const std::string level(FPriceLevel[i]);
        // Levels are checked in FPriceLevel order, and the first failing level decides the code.
        if (!levelSet.Locate("PRICELEVEL", Variant(level))) return scaNoLevelTerms;

        switch (kind) {
            case PolicyKind::Package:
                // Package: the seat count must be a multiple of TICKETNUM. With 4, a count of 8
                // passes and 6 gives scaSeatCount.
                if (ticketNum == 0) throw TSaleClassRuleError("package class without a ticket count");
                if (count % ticketNum != 0) return scaSeatCount;
                break;
            case PolicyKind::Gift: {
                // Gift: a group is TICKETNUM paid seats plus the level's GIFTNUM, e.g. 2 + 1 = 3,
                // so 6 seats pass and 5 fail.
                const int group = ticketNum + IntValue(levelSet, "GIFTNUM");
                if (group == 0) throw TSaleClassRuleError("gift class without a group size");
                if (count % group != 0) return scaSeatCount;
                break;
            }
            case PolicyKind::Percentage:
                // Percentage: each level needs at least TICKETNUM seats.
                if (count < ticketNum) return scaSeatCount;
                break;
        }

        // The operator's group row wins over the system default. It can switch the level off
        // (ISVALID 'N') or mark it member-only.
        if (privilegesOpen && privilegeSet.Locate("GROUPCODE;OBJECTCODE;SALECLASSLEVEL",
                                                  {Variant(groupCode), Variant(objectCode), Variant(level)})) {
            if (privilegeSet.FieldByName("ISVALID").AsString() == "N") return scaSwitchedOff;
            if (HasMemberPrivilege(privilegeSet, level)) return scaMemberOnly;
        } else if (privilegesOpen &&
                   privilegeSet.Locate("OBJECTCODE;SALECLASSLEVEL", {Variant("(SYSTEM)"), Variant(level)})) {
            // The system default is not switched off by its ISVALID.
            if (HasMemberPrivilege(privilegeSet, level)) return scaMemberOnly;
        } else {
            // Neither a group row nor a system default exists for this level, so the operator has
            // no privilege here.
            return scaNoPrivilege;
        }
    }
    return scaEligible;
}

bool TTicketOfficeShowImpl::SaleClassApply(const std::string& LevelCounts, TClientDataSet& SaleClassSet,
                                           TClientDataSet& LevelSet, TClientDataSet& PrivilegeSet) {
    // Both outputs start empty, so a walk that ends early or finds nothing leaves no earlier
    // classes behind.
    SaleClassCodeStr_.clear();
    SaleClassApplyList_->clear();
    TQORContext context;
    context.SetAsString(ContextText_);
    const TLevelCounts counts = ParseLevelCounts(LevelCounts);
    // One clock reading serves the whole walk, so every class is judged at the same moment.
    const DateTime now = Now();

    if (SaleClassSet.Active()) {
        SaleClassSet.First();
        // Controls stay disabled while the cursor moves over every class.
        platform::ScopedDisableControls disabled(SaleClassSet);
        try {
            for (; !SaleClassSet.Eof(); SaleClassSet.Next()) {
                const int code = SaleClassApplyCode(counts, SaleClassSet, LevelSet, PrivilegeSet,
                                                    context.LoginGroupCode(), context.LoginUserLevel(), now);
                // Only eligible and member-only classes are listed, as lines such as "0012=3".
                if (code == scaEligible || code == scaMemberOnly)
                    SaleClassApplyList_->push_back(SaleClassSet.FieldByName("SALECLASSCODE").AsString() + "=" +
                                                   std::to_string(code));
            }
        } catch (const std::exception&) {
            // A class that cannot be judged ends the walk; what was found stays.
        }
    }

    SaleClassCodeStr_ = JoinLines(*SaleClassApplyList_);
    // An empty list prompts the clerk and answers false; SaleClassCodeStr_ is then empty.
    if (SaleClassApplyList_->empty()) {
        platform::ShowPromptMessage(kNoSaleClassText, platform::kCaptionPrompt);
        return false;
    }
    return true;
}

}  // namespace qor
