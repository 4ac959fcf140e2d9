/*
 * Turns one performance into copies on later days. The constructor keeps a private copy of the
 * product list, placed on the source row with its sale start set to today. Copy fills cdsCopy with
 * one proposed row per day, which the operator then edits. actSave checks every row, then calls
 * the copy function once per row with a one-row cdsDelta packet and stops at the first failure.
 * CanCopy and CopyCountKeyAccepted guard the count that reaches actCopy.
 */
#include "CopyProductShow.h"

#include "CACopyProduct.h"
#include "Clock.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TextSizes.h"

namespace qor {

using platform::DateTime;
using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;

// A new client-access object is built for each call, so nothing is kept between copies; actSave
// reads both a false answer and an exception as a broken run.
bool CopyProductOnServer(const std::string& context, const std::string& productCode,
                         const platform::DataPacket& delta) {
    platform::TCACopyProduct copy;
    return copy.CopyProduct(context, productCode, delta);
}

bool CopyCountKeyAccepted(char key) { return (key >= '0' && key <= '9') || key == '\t' || key == '\r'; }

// Accepts 1 to 99: a text longer than two characters is refused before parsing, and a non-number,
// "0" or "00" after it; "07" passes as 7.
bool CanCopy(const std::string& countText, bool copyAllowed) {
    if (!copyAllowed || countText.empty() || countText.size() > 2) return false;
    const auto count = TryStrToInt(countText);
    return count && *count > 0;
}

TCopyProductShow::TCopyProductShow(const TClientDataSet& products, const std::string& productCode,
                                   TCopyProductCall copy)
    : copy_(std::move(copy)) {
    // The sale start changes only in this private copy. When the copy is empty nothing is edited,
    // and Copy then proposes no rows.
    cdsProduct_.SetData(products.Data());
    cdsProduct_.Locate("PRODUCTCODE", Variant(productCode));
    if (!cdsProduct_.IsEmpty()) {
        cdsProduct_.Edit();
        cdsProduct_.FieldByName("SALEBEGINTIME").SetValue(Variant(DateOf(Now())));
        cdsProduct_.Post();
    }

    // Date and time are separate columns so the grid edits them apart; PerformanceOf joins them
    // again for the check and the send.
    cdsCopy.AddField("RecNo", FieldType::Integer);
    cdsCopy.AddField("NAME", FieldType::String, 255);
    cdsCopy.AddField("HAPPENTIME", FieldType::DateTime);
    cdsCopy.AddField("HAPPENDATE", FieldType::DateTime);
    cdsCopy.AddField("SALEBEGINTIME", FieldType::DateTime);
    cdsCopy.CreateDataSet();
    const char* labels[][2] = {{"RecNo", "序号"}, {"NAME", "演出名称"}, {"HAPPENTIME", "演出时间"},
                               {"HAPPENDATE", "演出日期"}, {"SALEBEGINTIME", "开始售票"}};
    for (const auto& [field, label] : labels) cdsCopy.FieldByName(field).DisplayLabel = label;

    cdsDelta.AddField("NAME", FieldType::String, 255);
    cdsDelta.AddField("HAPPENTIME", FieldType::DateTime);
    cdsDelta.AddField("SALEBEGINTIME", FieldType::DateTime);
    cdsDelta.CreateDataSet();
}

void TCopyProductShow::actCopy(int count) {
    gridOpen_ = true;
    Copy(count);
}

void TCopyProductShow::ClearCopy() {
    // Any pending insert or edit is ended before the rows are deleted, and merging the change log
    // keeps the deletions from staying as pending changes.
    cdsCopy.CheckBrowseMode();
    cdsCopy.First();
    while (!cdsCopy.IsEmpty()) cdsCopy.Delete();
    cdsCopy.MergeChangeLog();
}

void TCopyProductShow::Copy(int count) {
    platform::ScopedDisableControls quiet(cdsCopy);
    // RecNo is writable only while the rows are built, so the operator cannot change the numbers.
    cdsCopy.FieldByName("RecNo").SetReadOnly(false);
    ClearCopy();
    if (cdsProduct_.IsEmpty()) return;
    const DateTime happen = cdsProduct_.FieldByName("HAPPENTIME").AsDateTime();
    const Variant name = cdsProduct_.FieldByName("CNAME").Value();
    const Variant saleBegin = cdsProduct_.FieldByName("SALEBEGINTIME").Value();
    // Row i is i days after the source, at the source's time: a source at day D 19:30 with count 3
    // gives D+1, D+2 and D+3, each at 19:30, with the source's name and sale start.
    for (int i = 1; i <= count; ++i) {
        cdsCopy.Append();
        cdsCopy.FieldByName("RecNo").SetAsInteger(i);
        cdsCopy.FieldByName("HAPPENTIME").SetValue(Variant(TimeOf(happen)));
        cdsCopy.FieldByName("HAPPENDATE").SetValue(Variant(DateOf(IncDay(happen, i))));
        cdsCopy.FieldByName("NAME").SetValue(name);
        cdsCopy.FieldByName("SALEBEGINTIME").SetValue(saleBegin);
        cdsCopy.Post();
    }
    cdsCopy.First();
    cdsCopy.FieldByName("RecNo").SetReadOnly(true);
}

namespace {

// Adds the date part of HAPPENDATE to the time part of HAPPENTIME. A missing or non-date value
// adds nothing, so a row with neither gives zero days.
DateTime PerformanceOf(const TClientDataSet& copies, int recNo) {
    const Variant date = copies.ValueAt(recNo, copies.FieldByName("HAPPENDATE"));
    const Variant time = copies.ValueAt(recNo, copies.FieldByName("HAPPENTIME"));
    DateTime at;
    if (date.IsDateTime()) at.days += DateOf(date.GetDateTime()).days;
    if (time.IsDateTime()) at.days += TimeOf(time.GetDateTime()).days;
    return at;
}

}  // namespace

bool TCopyProductShow::IsSaleBeginTimeValid() {
    for (int recNo = 1; recNo <= cdsCopy.RecordCount(); ++recNo) {
        const DateTime performance = PerformanceOf(cdsCopy, recNo);
        const Variant saleBegin = cdsCopy.ValueAt(recNo, cdsCopy.FieldByName("SALEBEGINTIME"));
        const DateTime begin = saleBegin.IsDateTime() ? saleBegin.GetDateTime() : DateTime{};
        // Rows with no performance moment are skipped. An empty sale start counts as the zero
        // moment, which any later performance passes.
        if (performance.days != 0 && !(performance > begin)) return false;
    }
    return true;
}

TCopyProductShow::SaveResult TCopyProductShow::actSave(const std::string& context) {
    copied_ = 0;
    cdsCopy.CheckBrowseMode();
    if (cdsCopy.IsEmpty()) return SaveResult::Nothing;
    if (!IsSaleBeginTimeValid()) {
        platform::ShowErrorMessage(kCopySaleBeginLateText, platform::kCaptionError);
        return SaveResult::Refused;
    }
    // Each copy's name is its performance's CNAME: a name too long is said with
    // its row before any copy is made, not left to break the run halfway.
    const int nameSize = cdsProduct_.FieldByName("CNAME").Size();
    std::string tooLong;
    for (int recNo = 1; recNo <= cdsCopy.RecordCount(); ++recNo) {
        const Variant name = cdsCopy.ValueAt(recNo, cdsCopy.FieldByName("NAME"));
        const std::string line = platform::TextTooLong("第" + std::to_string(recNo) + "行的演出名称", nameSize,
                                                       name.IsString() ? name.GetString() : std::string());
        if (!line.empty()) tooLong += (tooLong.empty() ? "" : "\n") + line;
    }
    if (!tooLong.empty()) {
        platform::ShowErrorMessage(tooLong, platform::kCaptionError);
        return SaveResult::Refused;
    }
    const std::string sourceCode = cdsProduct_.FieldByName("PRODUCTCODE").AsString();
    for (int recNo = 1; recNo <= cdsCopy.RecordCount(); ++recNo) {
        cdsDelta.EmptyDataSet();
        cdsDelta.Append();
        cdsDelta.FieldByName("NAME").SetValue(cdsCopy.ValueAt(recNo, cdsCopy.FieldByName("NAME")));
        cdsDelta.FieldByName("HAPPENTIME").SetValue(Variant(PerformanceOf(cdsCopy, recNo)));
        cdsDelta.FieldByName("SALEBEGINTIME").SetValue(cdsCopy.ValueAt(recNo, cdsCopy.FieldByName("SALEBEGINTIME")));
        cdsDelta.Post();
        bool made = false;
        // An exception counts as a refused copy, so both end the run the same way.
        try {
            made = copy_(context, sourceCode, cdsDelta.Data());
        } catch (const std::exception&) {
            made = false;
        }
        if (!made) {
            std::string text = kCopyBrokenText;
            // The number is the rows already sent: with five rows and a failure on the third, the
            // message says 2 and CopiedCount answers 2; nothing here undoes those two copies.
            text.replace(text.find("%d"), 2, std::to_string(recNo - 1));
            platform::ShowErrorMessage(text, platform::kCaptionError);
            return SaveResult::Broken;
        }
        copied_ = recNo;
    }
    return SaveResult::Copied;
}

}  // namespace qor
