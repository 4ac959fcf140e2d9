/*
 * Builds sale-class data packets shaped like the server's, from short descriptions. A ClassSpec
 * gives a class code, its seat count N, terms rows per level, privilege rows and an apply/end
 * window. By default the window runs from 30 days before kNow to 2 days after it. ClassesPacket
 * turns each spec into one master row carrying two nested packets, one for privileges and one for
 * level terms. An unset optional becomes a null column. Package, Gift and Percent build terms,
 * GroupRights builds privilege rows, and operator+ joins privilege lists.
 */
#pragma once
// Sale classes with their nested level terms and privileges, as the server
// hands them over, built from a short description.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "DataPacket.h"

namespace qor::testing {

using platform::DataPacket;
using platform::DateTime;
using platform::FieldDef;
using platform::FieldType;
using platform::Variant;

// The moment the classes are judged at.
inline const platform::DateTime kNow = EncodeDateTime(2026, 12, 15, 14, 30);

// One terms row for a price level. Each builder below sets just one of total, gift and discount;
// the other two become null columns.
struct Terms {
    std::string level;
    std::optional<double> total;
    std::optional<int> gift;
    std::optional<int> discount;
};

// Fields in packet column order: group code, object code, object type, level letter and the valid
// flag.
struct Right {
    std::string group, object, type, level, valid;
};

// ticketNum is the class's N. Setting ticketNum, apply or end to nullopt writes a null column,
// which the tests use for the missing-N and missing-window cases.
struct ClassSpec {
    std::string code;
    std::optional<int> ticketNum;
    std::vector<Terms> levels;
    std::vector<Right> rights;
    std::optional<DateTime> apply = IncDay(kNow, -30);
    std::optional<DateTime> end = IncDay(kNow, 2);
};

// Wraps a set optional in a Variant and turns an empty one into a default (null) Variant.
template <typename T>
Variant Opt(const std::optional<T>& v) {
    return v ? Variant(*v) : Variant();
}

// A plain overload, so overload resolution picks it over the template for optional<int>. It stores
// integer columns as 64-bit values.
inline Variant Opt(const std::optional<int>& v) { return v ? Variant(static_cast<std::int64_t>(*v)) : Variant(); }

inline DataPacket ClassesPacket(const std::vector<ClassSpec>& classes) {
    const std::vector<FieldDef> levelFields = {{"PRICELEVEL", FieldType::String, 1, false, {}},
                                               {"TOTALPRICES", FieldType::Float, 0, false, {}},
                                               {"GIFTNUM", FieldType::Integer, 0, false, {}},
                                               {"DISCOUNT", FieldType::Integer, 0, false, {}}};
    const std::vector<FieldDef> rightFields = {{"GROUPCODE", FieldType::String, 5, false, {}},
                                               {"OBJECTCODE", FieldType::String, 8, false, {}},
                                               {"OBJECTTYPE", FieldType::String, 1, false, {}},
                                               {"SALECLASSLEVEL", FieldType::String, 1, false, {}},
                                               {"ISVALID", FieldType::String, 1, false, {}}};
    DataPacket packet;
    // Master columns. The two nested sets come last, privileges before level terms; each row's
    // values below must follow this order.
    packet.fields = {{"SALECLASSCODE", FieldType::String, 8, false, {}},
                     {"TICKETNUM", FieldType::Integer, 0, false, {}},
                     {"APPLYTIME", FieldType::DateTime, 0, false, {}},
                     {"ENDTIME", FieldType::DateTime, 0, false, {}},
                     {"qrySaleClassPrivileges", FieldType::DataSet, 0, false, rightFields},
                     {"qrySaleClassLevel", FieldType::DataSet, 0, false, levelFields}};
    for (const ClassSpec& c : classes) {
        // A separate nested packet per class, so each master row sees only its own terms and
        // rights.
        DataPacket levels{levelFields, {}};
        for (const Terms& t : c.levels)
            levels.rows.push_back({platform::RowKind::Unchanged,
                                   {Variant(t.level), Opt(t.total), Opt(t.gift), Opt(t.discount)},
                                   {}});
        DataPacket rights{rightFields, {}};
        for (const Right& r : c.rights)
            rights.rows.push_back({platform::RowKind::Unchanged,
                                   {Variant(r.group), Variant(r.object), Variant(r.type), Variant(r.level),
                                    Variant(r.valid)},
                                   {}});
        // The nested packets are copied into shared pointers inside the Variants, so the master
        // row does not depend on the local packets, which go out of scope at the end of the loop.
        packet.rows.push_back({platform::RowKind::Unchanged,
                               {Variant(c.code), Opt(c.ticketNum), Opt(c.apply), Opt(c.end),
                                Variant(std::make_shared<DataPacket>(rights)),
                                Variant(std::make_shared<DataPacket>(levels))},
                               {}});
    }
    return packet;
}

// Terms of one kind on the given levels.
inline std::vector<Terms> Package(const std::string& levels, double total = 300) {
    std::vector<Terms> out;
    for (char l : levels) out.push_back({std::string(1, l), total, {}, {}});
    return out;
}
inline std::vector<Terms> Gift(const std::string& levels, int m) {
    std::vector<Terms> out;
    for (char l : levels) out.push_back({std::string(1, l), {}, m, {}});
    return out;
}
// Percentage terms on each letter given, with discount 80 unless told otherwise.
inline std::vector<Terms> Percent(const std::string& levels, int discount = 80) {
    std::vector<Terms> out;
    for (char l : levels) out.push_back({std::string(1, l), {}, {}, discount});
    return out;
}

// A valid privilege of group G1, level G, on each level.
inline std::vector<Right> GroupRights(const std::string& levels, const std::string& object = "G",
                               const std::string& valid = "Y") {
    // One row per letter, with object type "L" and group G1. object is the user level the row
    // grants to, and valid is its switch.
    std::vector<Right> out;
    for (char l : levels) out.push_back({"G1", object, "L", std::string(1, l), valid});
    return out;
}

// a is taken by value, so the left-hand list is copied and extended and neither operand changes.
inline std::vector<Right> operator+(std::vector<Right> a, const std::vector<Right>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace qor::testing
