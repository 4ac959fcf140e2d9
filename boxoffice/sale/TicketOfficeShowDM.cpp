/*
 * Builds the sale dialogs' in-memory tables and fills them. The constructor declares cdsSaleClass
 * with its nested level and privilege tables, the member search criteria and the criteria index,
 * then DataModuleCreate fills the index. SetSaleClassData reshapes a server packet into
 * cdsSaleClass's layout by field name and works out each caption before loading; later edits
 * recompute the caption through BeforePost. Apart from the module, the rest of the file turns
 * level names into colours and places each line of the package-policy window.
 */
#include "TicketOfficeShowDM.h"

#include <charconv>
#include <memory>

#include "ValueConvert.h"

namespace qor {

using platform::DataPacket;
using platform::FieldDef;
using platform::FieldType;
using platform::TClientDataSet;

// Set while a sale dialog is open; the business object's SaleClassModule() throws while it is
// null.
TTicketOfficeShowDM* TicketOfficeShowDM = nullptr;

namespace {

// Text fields carry their size and required flag; typed fields have size 0 and no nested layout.
FieldDef Text(const char* name, int size, bool required = false) { return {name, FieldType::String, size, required, {}}; }
FieldDef Typed(const char* name, FieldType type) { return {name, type, 0, false, {}}; }

// The layout of the level terms nested in each sale class.
std::vector<FieldDef> SaleClassLevelDefs() {
    return {Text("NODECODE", 2),         Text("PRODUCTCODE", 8),          Text("SALECLASSCODE", 8),
            Text("PRICELEVEL", 1),       Typed("TOTALPRICES", FieldType::Float), Typed("GIFTNUM", FieldType::SmallInt),
            Typed("DISCOUNT", FieldType::SmallInt)};
}

std::vector<FieldDef> SaleClassPrivilegeDefs() {
    return {Text("NODECODE", 2),       Text("PRODUCTCODE", 8),    Text("OBJECTCODE", 8), Text("GROUPCODE", 5),
            Text("SALECLASSCODE", 8),  Text("SALECLASSLEVEL", 1), Text("CHANGEDISCOUNT", 1),
            Text("CHANGEPRINT", 1),    Text("ISVALID", 1),        Text("OBJECTTYPE", 1)};
}

// The layout of cdsSaleClass. It is used both to declare the table and to reshape server packets
// into it; its two DataSet fields carry the nested layouts.
std::vector<FieldDef> SaleClassDefs() {
    return {Text("NODECODE", 2, true),
            Text("PRODUCTCODE", 8, true),
            Text("SALECLASSCODE", 8, true),
            Text("SORTCODE", 2),
            Text("CNAME", 64, true),
            Typed("TICKETNUM", FieldType::SmallInt),
            Text("LABEL", 64),
            Typed("APPLYTIME", FieldType::DateTime),
            Typed("ENDTIME", FieldType::DateTime),
            Text("ISSUITE", 1),
            Text("ISPRINTED", 1),
            Text("ISPRINTORIGINALLY", 1),
            {"qrySaleClassPrivileges", FieldType::DataSet, 0, false, SaleClassPrivilegeDefs()},
            {"qrySaleClassLevel", FieldType::DataSet, 0, false, SaleClassLevelDefs()},
            Text("LISTSALECLASS", 80),
            Text("ISView", 1)};
}

// The packet in the layout `defs`, fields taken by name; nested packets the same way.
DataPacket Reshape(const DataPacket& source, const std::vector<FieldDef>& defs) {
    // Each target field's position in the source is looked up once by name. A name the source
    // lacks gives a negative index, and that field is null in every row.
    DataPacket out;
    out.fields = defs;
    std::vector<int> from;
    for (const FieldDef& def : defs) from.push_back(source.FieldIndex(def.name));
    out.rows.reserve(source.rows.size());
    for (const platform::PacketRow& in : source.rows) {
        platform::PacketRow row;
        for (std::size_t f = 0; f < defs.size(); ++f) {
            const int i = from[f];
            // A row shorter than the source layout also gives null at the positions it lacks.
            const bool has = i >= 0 && static_cast<std::size_t>(i) < in.values.size();
            platform::Variant value = has ? in.values[static_cast<std::size_t>(i)] : platform::Variant();
            // Nested packets are reshaped the same way. A missing or non-packet value becomes an
            // empty packet with the nested layout, so the nested table always has its fields.
            if (defs[f].type == FieldType::DataSet) {
                const auto nested = value.IsDataSet() ? value.GetDataSet() : nullptr;
                value = platform::Variant(std::make_shared<DataPacket>(Reshape(nested ? *nested : DataPacket{}, defs[f].children)));
            }
            row.values.push_back(std::move(value));
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

// The six criteria the dialogs offer, in their order.
constexpr std::pair<const char*, const char*> kSearchMemIndex[] = {
    {"CarID", "会员卡号"},      {"MemberID", "会员编号"}, {"MemberName", "会员名称"},
    {"IdentTypeID", "证件类型"}, {"Telephone", "电话"},    {"Mobile", "手机"},
};

}  // namespace

// Sorts "05" and "08" get their own prefixes; every other sort, including an empty one, is
// captioned as a sale.
std::string SaleClassCaption(const std::string& sortCode, const std::string& name) {
    if (sortCode == "05") return " 提票 | " + name;
    if (sortCode == "08") return " 赠票 | " + name;
    return " 售票 | " + name;
}

TTicketOfficeShowDM::TTicketOfficeShowDM() {
    // The tables are declared before DataModuleCreate runs, because it needs the index table's
    // fields.
    DeclareSaleClass();
    DeclareSearchMemCondition();
    cdsSearchMemIndex.AddField("IndexNum", FieldType::String, 20);
    cdsSearchMemIndex.AddField("IndexName", FieldType::String, 64);
    DataModuleCreate();
}

void TTicketOfficeShowDM::DeclareSaleClass() {
    for (const FieldDef& def : SaleClassDefs()) cdsSaleClass.AddField(def);
    // Making the caption index current keeps the table ordered by LISTSALECLASS.
    cdsSaleClass.AddIndex(kListSaleClassIndex, "LISTSALECLASS");
    cdsSaleClass.SetIndexName(kListSaleClassIndex);
    // Edits keep the stored caption in step with the sort and the name.
    cdsSaleClass.BeforePost = [this](TClientDataSet& ds) { cdsSaleClassCalcFields(ds); };
    cdsSaleClass.CreateDataSet();
    // Hidden only after CreateDataSet, because field objects exist only from then on.
    // SetSaleClassData hides it again after each load.
    cdsSaleClass.FieldByName("ISView").Visible = false;
}

void TTicketOfficeShowDM::DeclareSearchMemCondition() {
    struct Def {
        FieldDef def;
        const char* label;
    };
    const Def defs[] = {
        {Typed("MemberID", FieldType::Integer), "会员编号"},
        {Text("MemberName", 64), "会员名称"},
        {Text("IdentTypeID", 20), "证件类型"},
        {Text("IdentCode", 32), "证件号码"},
        {Text("Telephone", 20), "电话"},
        {Text("Mobile", 20), "手机"},
        {Text("NickName", 255), "昵称"},
        {Text("IsMember", 20), "是否会员"},
        {Text("IsValid", 20), "是否有效"},
        {Typed("BeginValidity", FieldType::DateTime), "适用开始时间"},
        {Typed("EndValidity", FieldType::DateTime), "适用结束时间"},
        {Text("CarID", 20), ""},
    };
    // All fields are added before CreateDataSet. Labels are set afterwards because FieldByName
    // only finds created fields. CarID has an empty label here and keeps its default one.
    for (const Def& d : defs) cdsSearchMemCondition.AddField(d.def);
    cdsSearchMemCondition.CreateDataSet();
    for (const Def& d : defs)
        if (*d.label) cdsSearchMemCondition.FieldByName(d.def.name).DisplayLabel = d.label;
}

void TTicketOfficeShowDM::DataModuleCreate() {
    // Closing and recreating the table means a second run starts empty instead of adding the six
    // rows again.
    cdsSearchMemIndex.Close();
    cdsSearchMemIndex.CreateDataSet();
    for (const auto& [field, caption] : kSearchMemIndex) {
        cdsSearchMemIndex.Append();
        cdsSearchMemIndex.FieldByName("IndexNum").SetAsString(field);
        cdsSearchMemIndex.FieldByName("IndexName").SetAsString(caption);
        cdsSearchMemIndex.Post();
    }
    // Leaves the cursor on the first criterion, CarID.
    cdsSearchMemIndex.First();
}

void TTicketOfficeShowDM::cdsSaleClassCalcFields(TClientDataSet& dataSet) {
    // Works from the row's current SORTCODE and CNAME, so it must run before the post that stores
    // them.
    dataSet.FieldByName("LISTSALECLASS")
        .SetAsString(SaleClassCaption(dataSet.FieldByName("SORTCODE").AsString(), dataSet.FieldByName("CNAME").AsString()));
}

void TTicketOfficeShowDM::SetSaleClassData(const DataPacket& packet) {
    // Reshaping gives every row all of cdsSaleClass's fields, so the three indexes found below
    // exist.
    DataPacket rows = Reshape(packet, SaleClassDefs());
    const int sort = rows.FieldIndex("SORTCODE"), name = rows.FieldIndex("CNAME"),
              caption = rows.FieldIndex("LISTSALECLASS");
    auto text = [](const platform::Variant& v) { return v.IsNull() ? std::string() : platform::VariantToText(v); };
    // Captions are computed here because loaded rows do not pass through BeforePost. A null sort
    // or name becomes empty text: a null sort with the name "VIP" gives " 售票 | VIP".
    for (platform::PacketRow& row : rows.rows)
        row.values[static_cast<std::size_t>(caption)] = platform::Variant(
            SaleClassCaption(text(row.values[static_cast<std::size_t>(sort)]), text(row.values[static_cast<std::size_t>(name)])));
    cdsSaleClass.SetData(rows);
    // SetData rebuilds the fields, so ISView has to be hidden again.
    cdsSaleClass.FieldByName("ISView").Visible = false;
    cdsSaleClass.First();
}

TClientDataSet& TTicketOfficeShowDM::cdsSaleClassLevel() {
    // Both nested tables follow the current row of cdsSaleClass, so moving that cursor changes
    // what they return.
    return cdsSaleClass.FieldByName("qrySaleClassLevel").NestedDataSet();
}

TClientDataSet& TTicketOfficeShowDM::cdsSaleClassPrivileges() {
    return cdsSaleClass.FieldByName("qrySaleClassPrivileges").NestedDataSet();
}

// --- the package-policy window's drawing ---------------------------------------

const std::vector<std::string>& LevelColors() {
    // Twelve level=$colour lines in $00BBGGRR notation.
    static const std::vector<std::string> colors = {
        "A=$003D68F5", "B=$0032C8F0", "C=$0064C896", "D=$00007800", "E=$00F7BE64", "F=$0096780A",
        "G=$003C8CF0", "H=$00001C79", "J=$00C6C15F", "K=$0076C1B5", "M=$00C6C1E8", "N=$00999999",
    };
    return colors;
}

std::optional<std::uint32_t> LevelColorOf(const std::string& level) {
    for (const std::string& line : LevelColors()) {
        const auto eq = line.find('=');
        // A match needs the whole name before '=': "A" matches "A=...", while "AB" matches no
        // line.
        if (line.compare(0, eq, level) != 0 || eq != level.size()) continue;
        std::uint32_t color = 0;
        // The digits after "=$" are read as hexadecimal, so "A=$003D68F5" gives 0x003D68F5.
        const char* begin = line.data() + eq + 2;  // past "=$"
        std::from_chars(begin, line.data() + line.size(), color, 16);
        return color;
    }
    return std::nullopt;
}

std::vector<TPolicyLinePlace> PolicyLinePlaces(const std::vector<std::string>& lines) {
    std::vector<TPolicyLinePlace> places;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int i = static_cast<int>(n);
        const auto eq = lines[n].find('=');
        TPolicyLinePlace p;
        p.level = lines[n].substr(0, eq);
        // A line without '=' takes the whole line as its level and has empty text.
        p.text = eq == std::string::npos ? std::string() : lines[n].substr(eq + 1);
        // A level name not in the list gets no colour.
        p.color = LevelColorOf(p.level);
        p.boxLeft = 5;
        p.boxTop = 25 * i + 10;
        p.boxRight = 45;
        p.boxBottom = 25 * (i + 1);
        p.textLeft = 60;
        p.textTop = 25 * i + 10;
        places.push_back(std::move(p));
    }
    return places;
}

}  // namespace qor
