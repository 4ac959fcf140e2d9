/*
 * Drives the two lists of the sponsor choice. cdsGroup_ holds a filtered copy of the groups. The
 * left list holds every group of that copy that the sponsor table lacks, and the right list
 * mirrors the sponsor table. Adding or removing changes the sponsor table first and then rebuilds
 * the lists from it, so the two lists never disagree with the table.
 */
#include "DesignatedSponsorPicker.h"

#include "StringUtils.h"

namespace qor {

using platform::TClientDataSet;
using platform::Variant;

namespace {

std::string TextAt(const TClientDataSet& ds, int recNo, const char* field) {
    const Variant value = ds.ValueAt(recNo, ds.FieldByName(field));
    return value.IsString() ? value.GetString() : std::string();
}

}  // namespace

// Matches a plain substring of the text: a filter of " 剧院 " keeps every name containing "剧院", and
// a blank filter keeps all names.
bool GroupNameMatches(const std::string& groupName, const std::string& filterText) {
    const std::string wanted = Trim(filterText);
    return wanted.empty() || groupName.find(wanted) != std::string::npos;
}

TDesignatedSponsorPicker::TDesignatedSponsorPicker(TClientDataSet& sponsors, const TClientDataSet& groups,
                                                   std::function<std::string()> nodeCode,
                                                   std::function<std::string()> productCode)
    : sponsors_(sponsors), groups_(groups), nodeCode_(std::move(nodeCode)), productCode_(std::move(productCode)) {
    // The filter reads filter_ when it runs, so Filter must set filter_ before it turns filtering
    // on.
    cdsGroup_.SetOnFilterRecord(
        [this](TClientDataSet& ds) { return GroupNameMatches(ds.FieldByName("CNAME").AsString(), filter_); });
}

void TDesignatedSponsorPicker::FormShow() {
    // When the module's group table is closed, cdsGroup_ stays inactive, the left list stays empty
    // and Filter does nothing.
    if (groups_.Active()) cdsGroup_.SetData(groups_.Data());
    IniVTGroup();
    IniVTGroupSelected();
}

void TDesignatedSponsorPicker::Filter(const std::string& text) {
    if (!cdsGroup_.Active()) return;
    filter_ = text;
    cdsGroup_.SetFiltered(false);
    if (!Trim(text).empty()) cdsGroup_.SetFiltered(true);
    IniVTGroup();
}

void TDesignatedSponsorPicker::IniVTGroup() {
    left_.clear();
    if (!cdsGroup_.Active()) return;
    const bool haveSponsors = sponsors_.Active();
    for (int recNo = 1; recNo <= cdsGroup_.RecordCount(); ++recNo) {
        TGroupData group{TextAt(cdsGroup_, recNo, "GROUPCODE"), {}, TextAt(cdsGroup_, recNo, "CNAME")};
        // A group counts as chosen when the sponsor table's lookup of its code answers a value; a
        // closed sponsor table leaves every group on the left.
        const bool chosen =
            haveSponsors && !sponsors_.Lookup("GROUPCODE", {Variant(group.GroupCode)}, "GROUPCODE").IsNull();
        if (!chosen) left_.push_back({group, false});
    }
}

void TDesignatedSponsorPicker::IniVTGroupSelected() {
    right_.clear();
    if (!sponsors_.Active()) return;
    for (int recNo = 1; recNo <= sponsors_.RecordCount(); ++recNo) {
        right_.push_back({{TextAt(sponsors_, recNo, "GROUPCODE"), {}, TextAt(sponsors_, recNo, "CNAME")}, false});
    }
}

// Checks the right list, not the table, so it is only correct while right_ has been rebuilt since
// the last change.
bool TDesignatedSponsorPicker::HasSelected(const TGroupData& group) const {
    for (const TGroupNode& node : right_)
        if (node.Data.GroupCode == group.GroupCode) return true;
    return false;
}

void TDesignatedSponsorPicker::AddSelectedGroup(const TGroupData& group) {
    sponsors_.Append();
    sponsors_.FieldByName("NODECODE").SetValue(nodeCode_());
    sponsors_.FieldByName("PRODUCTCODE").SetValue(productCode_());
    sponsors_.FieldByName("GROUPCODE").SetValue(group.GroupCode);
    sponsors_.Post();
}

void TDesignatedSponsorPicker::AddChecked(const std::string& filterText) {
    if (!sponsors_.Active()) return;
    for (const TGroupNode& node : left_)
        if (node.Checked && !HasSelected(node.Data)) AddSelectedGroup(node.Data);
    // Rebuilding the left list with the current filter drops the groups just added, since the
    // sponsor table now holds them.
    Filter(filterText);
    IniVTGroupSelected();
}

void TDesignatedSponsorPicker::RemoveChecked() {
    if (!sponsors_.Active()) return;
    for (const TGroupNode& node : right_) {
        if (!node.Checked) continue;
        // A row that is not found is left alone. Removed groups come back on the left only if they
        // pass the filter that is still set.
        if (sponsors_.Locate("NODECODE;PRODUCTCODE;GROUPCODE",
                             {Variant(nodeCode_()), Variant(productCode_()), Variant(node.Data.GroupCode)}))
            sponsors_.Delete();
    }
    IniVTGroup();
    IniVTGroupSelected();
}

}  // namespace qor
