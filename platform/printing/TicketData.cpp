/*
 * Builds the ticket dataset used for printing and chooses the ticket face for a section. The
 * layout declares the stored fields plus three calculated ones. CreateTicketData adds due-date and
 * sale-place fields and a calc handler that fills them for each row from stored fields and caller
 * callbacks. It also attaches TicketDataAfterOpen to tidy values once data is open.
 * LocateSectionTicketFace moves the faces dataset to a face whose section rows match, or else to
 * the general face. It rewrites the image elements' picture and refreshes the face.
 */
#include "TicketData.h"

#include <cmath>
#include <exception>
#include <optional>

#include "Clock.h"
#include "Currency.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketFace.h"

namespace qor {

using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace {

// The TICKETSTYLE of the general face, used when no other face matches.
constexpr const char* kGeneralStyle = "1";
// Days used when an element asks for duenum but gives no number.
constexpr int kDueDaysWithoutNumber = 90;
constexpr const char* kImageElement = "TSImage";
// Section rows of this SectionType match by section code; rows of any other type match by the
// section's group code.
constexpr const char* kSectionTypeSection = "2";

platform::FieldDef Text(const char* name, int size) { return {name, FieldType::String, size, false, {}}; }
platform::FieldDef Typed(const char* name, FieldType type) { return {name, type, 0, false, {}}; }

std::string TextOf(const TClientDataSet& ds, const char* field) { return ds.FieldByName(field).AsString(); }

// Null when the master is closed, the field is missing, or the field is not a nested dataset.
TClientDataSet* NestedOf(TClientDataSet& master, const char* field) {
    TField* f = master.Active() ? master.FindField(field) : nullptr;
    return f && f->DataType() == FieldType::DataSet ? &f->NestedDataSet() : nullptr;
}

}  // namespace

std::vector<platform::FieldDef> TicketDataLayout() {
    const FieldType time = FieldType::DateTime;
    return {Text("BARCODE", 24),      Typed("PARVALUE", FieldType::Float), Text("SECTIONNAME", 16),
            Text("SECTIONENAME", 16), Text("SECTIONDES", 64),    Text("SECTIONEDES", 64),
            Text("FLOORNAME", 16),    Text("FLOORENAME", 32),    Text("ROWNAME", 16),
            Text("SEATNAME", 16),     Text("SEATDESC", 64),      Typed("HAPPENTIME", time),
            Text("VIPMARK", 64),      Text("GIFTMARK", 16),      Text("DISCOUNTMARK", 16),
            Text("TICKETMARK", 64),   Text("ORDERNO", 8),        Text("CLIENTNAME", 20),
            Text("IDTYPENAME", 64),   Text("IDNUM", 20),         Typed("TICKETSERIAL", FieldType::Integer),
            Text("SALETEL", 128),     Typed("ORDERHANDLERTIME", time), Typed("PRINTTIME", time),
            Text("ORDERCODE", 8),     Text("PRICEMARK", 16),     Text("MEMBERMARK", 16)};
}

void DeclareTicketData(TClientDataSet& ds) {
    for (const platform::FieldDef& def : TicketDataLayout()) ds.AddField(def);
    ds.AddCalcField("FULLSEATNAME", FieldType::String, 100);
    ds.AddCalcField("QRCODE", FieldType::String, 100);
    ds.AddCalcField("DAYOFWEEK", FieldType::String, 10);
}

void TicketDataCalcFields(TClientDataSet& ds) {
    // Example: "A区 ", "一层", "3排", "12" give "A区 一层 3排 12座".
    ds.FieldByName("FULLSEATNAME")
        .SetAsString(Trim(TextOf(ds, "SECTIONNAME")) + " " + Trim(TextOf(ds, "FLOORNAME")) + " " +
                     Trim(TextOf(ds, "ROWNAME")) + " " + Trim(TextOf(ds, "SEATNAME")) + "座");
    // Example: order "12345678" and barcode "ABC" give "12345678+ABC".
    ds.FieldByName("QRCODE").SetAsString(Trim(TextOf(ds, "ORDERNO")) + "+" + Trim(TextOf(ds, "BARCODE")));
    const TField& happen = ds.FieldByName("HAPPENTIME");
    // A null HAPPENTIME leaves DAYOFWEEK unset.
    if (!happen.IsNull()) ds.FieldByName("DAYOFWEEK").SetAsString(DayOfWeekText(happen.AsDateTime()));
}

int DueDays(TClientDataSet* elements) {
    if (!elements || !elements->Active() || elements->IsEmpty()) return 0;
    const TField* extra = elements->FindField("EXTRASTRING");
    if (!extra) return 0;
    int days = 0;
    // Read by position: the control's element rows keep their cursor.
    for (int recNo = 1; recNo <= elements->RecordCount(); ++recNo) {
        // Reading by record number leaves the elements' cursor where it is.
        const Variant value = elements->ValueAt(recNo, *extra);
        if (!value.IsString()) continue;
        const std::string& text = value.GetString();
        if (LowerCase(text).find("duenum") == std::string::npos) continue;
        const auto bar = text.rfind('|');
        // "Duenum|30" returns 30 at once; a duenum element with no number records 90 and the
        // search goes on, so a later numbered element still wins; none gives 0.
        if (const auto n = TryStrToInt(bar == std::string::npos ? text : text.substr(bar + 1))) return *n;
        days = kDueDaysWithoutNumber;
    }
    return days;
}

void CreateTicketData(TClientDataSet& ds, TicketDataSources sources) {
    DeclareTicketData(ds);
    ds.AddCalcField("Duenum", FieldType::String, 50).DisplayLabel = "有效期";
    ds.AddCalcField("saleplace", FieldType::String, 50).DisplayLabel = "代售点";
    // The callbacks move into the handler, which runs for each row; an absent SalePlace gives an
    // empty string.
    ds.OnCalcFields = [sources = std::move(sources)](TClientDataSet& row) {
        TicketDataCalcFields(row);
        row.FieldByName("saleplace").SetAsString(sources.SalePlace ? sources.SalePlace() : std::string());
        const int days = DueDays(sources.Elements ? sources.Elements() : nullptr);
        // With 0 days the field shows today's date.
        row.FieldByName("Duenum").SetAsString(FormatDateTime("yyyy年MM月dd日", IncDay(Today(), days)));
    };
    ds.AfterOpen = TicketDataAfterOpen;
    ds.CreateDataSet();
}

namespace {

// A level mark that only restates the face value ("980元" beside 票价 980.00).
bool MarkRestatesValue(std::string mark, double value) {
    // "980元" with value 980 is a restatement, and so is "980.004"; "VIP" or "90元" is not.
    mark = Trim(mark);
    const std::string yuan = "元";
    if (mark.size() > yuan.size() && mark.compare(mark.size() - yuan.size(), yuan.size(), yuan) == 0)
        mark.resize(mark.size() - yuan.size());
    const std::optional<double> number = TryStrToFloat(Trim(mark));
    return number && RoundTo(*number, -2) == RoundTo(value, -2);
}

}  // namespace

// Walks from the cursor to the end, editing only rows that need a change, then returns to the
// bookmark taken before.
void TicketDataAfterOpen(TClientDataSet& ds) {
    if (ds.IsEmpty()) return;
    const platform::TBookmark current = ds.GetBookmark();
    TField& parValue = ds.FieldByName("PARVALUE");
    TField* priceMark = ds.FindField("PRICEMARK");
    for (; !ds.Eof(); ds.Next()) {
        const double value = parValue.AsFloat();
        // A value such as 12.345 is rewritten by RoundTo(value, -2); 980 is left alone unless its
        // mark needs clearing.
        const bool fraction = value != std::trunc(value);
        // The face prints the value; a mark saying the same is not printed twice.
        const bool restated = priceMark && MarkRestatesValue(priceMark->AsString(), value);
        if (!fraction && !restated) continue;
        ds.Edit();
        if (fraction) parValue.SetAsFloat(RoundTo(value, -2));
        if (restated) priceMark->SetAsString("");
        ds.Post();
    }
    ds.GotoBookmark(current);
}

// Keeps the text through its last '|' and appends the picture: "img|old.png" with "new.png" gives
// "img|new.png"; with no '|' the result is the picture alone, and a blank picture leaves just
// "img|".
std::string FitPIC(const std::string& text, const std::string& picture) {
    const auto bar = text.rfind('|');
    std::string out = text.substr(0, bar == std::string::npos ? 0 : bar + 1);
    if (!Trim(picture).empty()) out += picture;
    return out;
}

std::string DayOfWeekText(platform::DateTime value) {
    // Indexed by DayOfWeek minus one, so a value of 1 gives "星期天".
    static constexpr const char* kDays[] = {"天", "一", "二", "三", "四", "五", "六"};
    return std::string("星期") + kDays[DayOfWeek(value) - 1];
}

void LocateSectionTicketFace(TClientDataSet& faces, TClientDataSet& section, const std::string& sectionCode,
                             platform::ITicketFace* face) {
    const bool hasSection = section.Active() && !section.IsEmpty();
    // Without a section row the group is empty.
    const std::string group = hasSection ? TextOf(section, "TTC_SECTIONGROUPCODE") : std::string();

    if (faces.Active()) {
        std::string style = kGeneralStyle;
        for (faces.First(); !faces.Eof(); faces.Next()) {
            TClientDataSet* rows = NestedOf(faces, "qryFaceSection");
            // A face without a section list stops the search, which leaves the general face to be
            // located below.
            if (!rows) break;
            bool matched = false;
            for (rows->First(); !rows->Eof(); rows->Next()) {
                const std::string code = TextOf(*rows, "SectionCode");
                matched = TextOf(*rows, "SectionType") == kSectionTypeSection ? code == sectionCode : code == group;
                if (matched) break;
            }
            // The nested cursor is returned to its first row after each search.
            rows->First();
            // The general face is the fallback, never a match.
            if (matched) style = TextOf(faces, "TICKETSTYLE");
            // The search stops at the first face that matched and is not general; a matching
            // general face and faces that do not match let it continue.
            if (style != kGeneralStyle) break;
        }
        // Moves to the general face when no other face was chosen.
        if (style == kGeneralStyle) faces.Locate("TICKETSTYLE", Variant(kGeneralStyle));

        TClientDataSet* elements = NestedOf(faces, "qryElement");
        if (elements && elements->Active()) {
            // Without a section the picture is empty, so image elements keep only their text
            // through the last '|'.
            const std::string picture = hasSection ? TextOf(section, "BACKPIC") : std::string();
            platform::ScopedDisableControls off(*elements);
            try {
                TField& type = elements->FieldByName("ELEMENTTYPE");
                TField& extra = elements->FieldByName("EXTRASTRING");
                for (elements->First(); !elements->Eof(); elements->Next()) {
                    if (type.AsString() != kImageElement) continue;
                    elements->Edit();
                    extra.SetAsString(FitPIC(extra.AsString(), picture));
                    elements->Post();
                }
                elements->First();
            } catch (const std::exception& e) {
                platform::ShowErrorMessage(e.what(), platform::kCaptionError);
            }
        }
    }
    if (face) {
        face->UpdateFace();
        face->UpdateElements();
        face->Repaint();
    }
}

}  // namespace qor
