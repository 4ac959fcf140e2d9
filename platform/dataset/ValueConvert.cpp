/*
 * Coerces dataset values to their field types, turns values into text and parses text back, and
 * builds current-row and delta views of packets. NormalizeValue picks a per-type helper that
 * returns the value, converts it or throws DataSetError. The rvalue overload, NormalizeRow and
 * NormalizePacketInPlace first ask AlreadyNormal, so values that already fit are moved instead of
 * rebuilt. Date-times are day counts with the time as a fraction: DateTimeToText formats them, and
 * TextToDateTime reads them through EncodeDateTime. CurrentRows and DeltaRows walk RowRef views
 * from RowRefsOf and use MapNested to recurse into nested dataset cells.
 */
#include "ValueConvert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "DataSetError.h"

namespace qor::platform {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kUnixEpochDays = 25569;  // 1970-01-01 in days since 1899-12-30

// The month must already be 1..12, since it indexes kDays directly; TextToDateTime checks the
// month before calling this. Leap rule: 1900 gives 28 for February, 2000 gives 29.
int DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return kDays[m - 1];
}

// Strips only spaces and tabs. The view points into `text`, so the string must outlive it.
std::string_view Trimmed(const std::string& text) {
    std::string_view v(text);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

// Only a..z change; every other byte, UTF-8 bytes included, passes through as it is.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

[[noreturn]] void Invalid(const std::string& text, const char* what, const FieldDef& def) {
    throw DataSetError("'" + text + "' is not a valid " + what + " value for field '" + def.name + "'");
}

// kKinds is indexed by the kind's numeric value, so its order must follow the VariantKind
// enumeration.
[[noreturn]] void Mismatch(const FieldDef& def, const Variant& value) {
    static const char* kKinds[] = {"null", "Boolean", "Integer", "Float", "String", "DateTime", "DataSet"};
    throw DataSetError("Type mismatch for field '" + def.name + "', expecting " + FieldTypeName(def.type) +
                       ", got " + kKinds[static_cast<int>(value.Kind())]);
}

// Integer and SmallInt share this path and differ only in the bounds: int16 for SmallInt, int32
// otherwise. Every accepted kind ends in the same range check.
Variant IntegerValue(const FieldDef& def, const Variant& value) {
    const std::int64_t lo = def.type == FieldType::SmallInt ? std::numeric_limits<std::int16_t>::min()
                                                            : std::numeric_limits<std::int32_t>::min();
    const std::int64_t hi = def.type == FieldType::SmallInt ? std::numeric_limits<std::int16_t>::max()
                                                            : std::numeric_limits<std::int32_t>::max();
    std::int64_t n = 0;
    switch (value.Kind()) {
        case VariantKind::Int: n = value.GetInt(); break;
        case VariantKind::Float: {
            const double f = value.GetFloat();
            // A float is accepted only when it is finite, whole and within the bounds, so 3.5 or
            // 1e12 are reported with their text rather than truncated.
            if (!std::isfinite(f) || f != std::trunc(f) || f < static_cast<double>(lo) ||
                f > static_cast<double>(hi))
                Invalid(FloatToText(f), "integer", def);
            n = static_cast<std::int64_t>(f);
            break;
        }
        case VariantKind::String: {
            // A blank or all-whitespace string means null for numeric, boolean and date-time
            // fields alike.
            if (Trimmed(value.GetString()).empty()) return {};
            if (!TextToInt(value.GetString(), n)) Invalid(value.GetString(), "integer", def);
            break;
        }
        default: Mismatch(def, value);
    }
    // Reached by parsed text and by Int values outside int16. For example, "40000" for a SmallInt
    // parses to 40000 and fails here with the range -32768..32767 in the message.
    if (n < lo || n > hi)
        throw DataSetError("Value " + std::to_string(n) + " is out of range for field '" + def.name + "' (" +
                           std::to_string(lo) + ".." + std::to_string(hi) + ")");
    return Variant(n);
}

// Float and Currency both end here; an Int widens to double, and a Float is returned unchanged.
Variant FloatValue(const FieldDef& def, const Variant& value) {
    switch (value.Kind()) {
        case VariantKind::Int: return Variant(static_cast<double>(value.GetInt()));
        case VariantKind::Float: return value;
        case VariantKind::String: {
            if (Trimmed(value.GetString()).empty()) return {};
            double f = 0;
            if (!TextToFloat(value.GetString(), f)) Invalid(value.GetString(), "floating-point", def);
            return Variant(f);
        }
        default: Mismatch(def, value);
    }
}

// Only the integers 0 and 1 are taken as booleans; 2 is reported as invalid rather than read as
// true.
Variant BoolValue(const FieldDef& def, const Variant& value) {
    switch (value.Kind()) {
        case VariantKind::Bool: return value;
        case VariantKind::Int:
            if (value.GetInt() == 0 || value.GetInt() == 1) return Variant(value.GetInt() == 1);
            Invalid(std::to_string(value.GetInt()), "boolean", def);
        case VariantKind::String: {
            if (Trimmed(value.GetString()).empty()) return {};
            bool b = false;
            if (!TextToBool(value.GetString(), b)) Invalid(value.GetString(), "boolean", def);
            return Variant(b);
        }
        default: Mismatch(def, value);
    }
}

// A number is taken as a day count on the same scale as DateTime, with the fraction being the time
// of day.
Variant DateTimeValue(const FieldDef& def, const Variant& value) {
    switch (value.Kind()) {
        case VariantKind::DateTime: return value;
        case VariantKind::Int:
        case VariantKind::Float: {
            const double days = value.AsNumber();
            if (!std::isfinite(days)) Invalid(FloatToText(days), "date and time", def);
            return Variant(DateTime{days});
        }
        case VariantKind::String: {
            if (Trimmed(value.GetString()).empty()) return {};
            DateTime dt;
            if (!TextToDateTime(value.GetString(), dt)) Invalid(value.GetString(), "date and time", def);
            return Variant(dt);
        }
        default: Mismatch(def, value);
    }
}

// Only String fields with a positive size are cut; Memo and size 0 keep any length. The byte
// length is tested first, and TruncateUtf8 then cuts to `size` characters.
Variant TextValue(const FieldDef& def, const Variant& value) {
    if (value.IsDataSet()) Mismatch(def, value);
    if (value.IsString()) {
        if (def.type == FieldType::String && def.size > 0 &&
            value.GetString().size() > static_cast<std::size_t>(def.size))
            return Variant(TruncateUtf8(value.GetString(), static_cast<std::size_t>(def.size)));
        return value;
    }
    // Any non-string kind is first rendered by VariantToText, so true becomes "True". The
    // recursive call then sees a string and only applies the length limit.
    return TextValue(def, Variant(VariantToText(value)));
}

}  // namespace

// Gives "?" for a value outside the enumeration, so error messages never get a null pointer.
const char* FieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::String: return "String";
        case FieldType::Integer: return "Integer";
        case FieldType::SmallInt: return "SmallInt";
        case FieldType::Float: return "Float";
        case FieldType::Currency: return "Currency";
        case FieldType::Boolean: return "Boolean";
        case FieldType::DateTime: return "DateTime";
        case FieldType::Memo: return "Memo";
        case FieldType::DataSet: return "DataSet";
    }
    return "?";
}

std::string FloatToText(double value) {
    // Because -0.0 == 0, negative zero also yields "0" instead of the "-0" that %g would print.
    if (value == 0) return "0";
    char buf[40];
    // 15 significant digits, so 0.1 prints as "0.1" instead of showing binary rounding noise.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

// Non-finite day counts give an empty text, the same as null.
std::string DateTimeToText(DateTime value) {
    if (!std::isfinite(value.days)) return {};
    // Rounds to whole milliseconds before splitting, so 0.99999999 of a day becomes the next
    // midnight rather than 23:59:59.999.
    const auto ms = static_cast<std::int64_t>(std::llround(value.days * static_cast<double>(kMsPerDay)));
    std::int64_t day = ms / kMsPerDay;
    std::int64_t rest = ms % kMsPerDay;
    // The remainder is brought back into [0, one day) so the time of day stays positive. For
    // example, -0.25 days gives ms -21600000, then day -1 with rest 64800000, which is 18:00 on
    // the previous day.
    if (rest < 0) {
        rest += kMsPerDay;
        --day;
    }
    int y, m, d;
    CivilFromDays(day - kUnixEpochDays, y, m, d);
    const int h = static_cast<int>(rest / 3600000), mi = static_cast<int>(rest / 60000 % 60),
              s = static_cast<int>(rest / 1000 % 60), z = static_cast<int>(rest % 1000);
    // Years outside 0..9999 do not fit the fixed four-digit layout below, so snprintf prints them
    // at their real width.
    if (y < 0 || y > 9999) {
        char buf[64];
        int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        // Exact midnight prints the date alone, and milliseconds appear only when nonzero; the
        // fast path below follows the same rule.
        if (rest != 0) {
            n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), " %02d:%02d:%02d", h, mi, s);
            if (z != 0) std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%03d", z);
        }
        return buf;
    }
    // Digits laid by hand: lists and exports show many thousands of these.
    char buf[24];
    std::size_t n = 0;
    // `v` in `width` digits, after `separator` (none when 0).
    auto put = [&](char separator, int v, int width) {
        if (separator) buf[n++] = separator;
        // Fills the digits right to left and keeps only the lowest `width` digits. The largest
        // text, "yyyy-mm-dd hh:nn:ss.zzz", is 23 characters, which fits the 24-byte buffer.
        for (int i = width - 1; i >= 0; --i, v /= 10) buf[n + static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
        n += static_cast<std::size_t>(width);
    };
    put(0, y, 4);
    put('-', m, 2);
    put('-', d, 2);
    if (rest != 0) {
        put(' ', h, 2);
        put(':', mi, 2);
        put(':', s, 2);
        if (z != 0) put('.', z, 3);
    }
    return std::string(buf, n);
}

std::string FieldDisplayText(FieldType type, const Variant& value) {
    // Currency shows exactly two decimals, so 12.5 displays as "12.50" and 3 as "3.00".
    // Non-numeric values fall through to plain text.
    if (type == FieldType::Currency && value.IsNumber()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", value.AsNumber());
        return buf;
    }
    return VariantToText(value);
}

std::string VariantToText(const Variant& value) {
    switch (value.Kind()) {
        // Null and the empty string render alike.
        case VariantKind::Null: return {};
        case VariantKind::Bool: return value.GetBool() ? "True" : "False";
        case VariantKind::Int: return std::to_string(value.GetInt());
        case VariantKind::Float: return FloatToText(value.GetFloat());
        case VariantKind::String: return value.GetString();
        case VariantKind::DateTime: return DateTimeToText(value.GetDateTime());
        case VariantKind::DataSet: return "(DataSet)";
    }
    return {};
}

// A leading '+' is removed because from_chars does not accept one. Text that overflows int64 sets
// an error code and returns false.
bool TextToInt(const std::string& text, std::int64_t& out) {
    std::string_view v = Trimmed(text);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole trimmed text must be consumed, so "12abc" fails instead of giving 12.
    return res.ec == std::errc() && res.ptr == v.data() + v.size();
}

bool TextToFloat(const std::string& text, double& out) {
    std::string_view v = Trimmed(text);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), out);
    // The isfinite check rejects "inf" and "nan", which from_chars would otherwise accept.
    return res.ec == std::errc() && res.ptr == v.data() + v.size() && std::isfinite(out);
}

bool TextToBool(const std::string& text, bool& out) {
    // Comparison is case-blind through UpperName, so "yes", "Y" and "true" all give true. Anything
    // not listed, including a blank text, returns false.
    const std::string u = UpperName(std::string(Trimmed(text)));
    if (u == "TRUE" || u == "T" || u == "Y" || u == "YES" || u == "1") {
        out = true;
        return true;
    }
    if (u == "FALSE" || u == "F" || u == "N" || u == "NO" || u == "0") {
        out = false;
        return true;
    }
    return false;
}

// Accepts a four-digit year, then '-' or '/', then a month and day of one or two digits. An
// optional ' ' or 'T' may follow, with hh:nn[:ss[.zzz]], hours and minutes also one or two digits.
// Surrounding spaces and tabs are ignored.
bool TextToDateTime(const std::string& text, DateTime& out) {
    const std::string_view v = Trimmed(text);
    std::size_t i = 0;
    // Reads greedily up to digitsMax digits and fails with fewer than digitsMin, so a five-digit
    // year leaves one digit behind and the separator test then fails.
    auto number = [&](int digitsMin, int digitsMax, int& n) {
        int count = 0;
        n = 0;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9' && count < digitsMax) {
            n = n * 10 + (v[i] - '0');
            ++i;
            ++count;
        }
        return count >= digitsMin;
    };
    auto accept = [&](char c) {
        if (i < v.size() && v[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    int y, m, d, h = 0, mi = 0, s = 0, z = 0;
    if (!number(4, 4, y)) return false;
    // The first separator is remembered, and accept(sep) demands the same one between month and
    // day, so mixing '-' and '/' is rejected.
    const char sep = i < v.size() ? v[i] : '\0';
    if (sep != '-' && sep != '/') return false;
    ++i;
    if (!number(1, 2, m) || !accept(sep) || !number(1, 2, d)) return false;
    // Anything after the day must be a complete time, so trailing text other than a time makes the
    // whole parse fail.
    if (i < v.size()) {
        if (!accept(' ') && !accept('T')) return false;
        if (!number(1, 2, h) || !accept(':') || !number(1, 2, mi)) return false;
        if (accept(':')) {
            if (!number(1, 2, s)) return false;
            if (accept('.')) {
                if (!number(1, 3, z)) return false;
            }
        }
        if (i != v.size()) return false;
    }
    // Fields are range-checked only after parsing. DaysInMonth is reached only once the month is
    // known to be 1..12, so February 29 passes only in leap years.
    if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || h > 23 || mi > 59 || s > 59) return false;
    out = EncodeDateTime(y, m, d, h, mi, s, z);
    return true;
}

// The result is days since 1899-12-30 plus the time as a fraction. For example, 12:00:00.000 is
// 43200000 ms, which adds 0.5.
DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kUnixEpochDays;
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    return DateTime{static_cast<double>(days) + static_cast<double>(ms) / static_cast<double>(kMsPerDay)};
}

// Counts characters by their lead bytes; continuation bytes (10xxxxxx) are never counted. It cuts
// at the lead byte of character number chars+1, so "héllo" with chars 2 gives "hé" with both bytes
// of é. Text that is already short enough is returned whole.
std::string TruncateUtf8(const std::string& text, std::size_t chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == chars) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

// Null passes through for every field type. With keepKinds, nested packets keep their row kinds
// and originals.
Variant NormalizeValue(const FieldDef& def, const Variant& value, bool keepKinds) {
    if (value.IsNull()) return value;
    switch (def.type) {
        case FieldType::String:
        case FieldType::Memo: return TextValue(def, value);
        case FieldType::Integer:
        case FieldType::SmallInt:
            if (value.IsInt() && value.GetInt() >= std::numeric_limits<std::int16_t>::min() &&
                value.GetInt() <= std::numeric_limits<std::int16_t>::max())
                return value;  // the common case, in range for both
            return IntegerValue(def, value);
        case FieldType::Float:
        case FieldType::Currency: return FloatValue(def, value);
        case FieldType::Boolean: return BoolValue(def, value);
        case FieldType::DateTime: return DateTimeValue(def, value);
        case FieldType::DataSet: {
            if (!value.IsDataSet()) Mismatch(def, value);
            const auto& nested = value.GetDataSet();
            // A dataset cell holding no packet normalises to null.
            if (!nested) return {};
            // Without declared children, the nested packet's own field list is used.
            // NormalizePacket then compares the list with itself, which always matches.
            const std::vector<FieldDef>& defs = def.children.empty() ? nested->fields : def.children;
            return Variant(NormalizePacket(*nested, defs, keepKinds));
        }
    }
    return value;
}

namespace {

// True where NormalizeValue would give the value back as it is.
bool AlreadyNormal(const FieldDef& def, const Variant& value) {
    // This must accept exactly the values that NormalizeValue returns unchanged; if it accepts
    // more, unconverted values are stored.
    switch (value.Kind()) {
        case VariantKind::Null: return true;
        case VariantKind::String:
            // Measures bytes, while TextValue cuts to characters. A multibyte string that is over
            // `size` in bytes goes through TextValue, which may return it unchanged.
            return (def.type == FieldType::String || def.type == FieldType::Memo) &&
                   (def.type != FieldType::String || def.size <= 0 ||
                    value.GetString().size() <= static_cast<std::size_t>(def.size));
        case VariantKind::Int:
            return (def.type == FieldType::Integer || def.type == FieldType::SmallInt) &&
                   value.GetInt() >= std::numeric_limits<std::int16_t>::min() &&
                   value.GetInt() <= std::numeric_limits<std::int16_t>::max();
        case VariantKind::Float: return def.type == FieldType::Float || def.type == FieldType::Currency;
        case VariantKind::Bool: return def.type == FieldType::Boolean;
        case VariantKind::DateTime: return def.type == FieldType::DateTime;
        // Dataset cells always go through NormalizeValue, so nested packets are always checked and
        // converted.
        case VariantKind::DataSet: return false;
    }
    return false;
}

// The row number in the message is 1-based.
void CheckRowLength(const std::vector<FieldDef>& defs, const std::vector<Variant>& values, std::size_t rowIndex) {
    if (values.size() != defs.size())
        throw DataSetError("Row " + std::to_string(rowIndex + 1) + " has " + std::to_string(values.size()) +
                           " values for " + std::to_string(defs.size()) + " fields");
}

// Fields are matched by position, and names must agree one by one through SameName, so a reordered
// nested list is rejected.
void CheckNestedFields(const DataPacket& packet, const std::vector<FieldDef>& defs) {
    if (packet.fields.size() != defs.size())
        throw DataSetError("Nested data has " + std::to_string(packet.fields.size()) + " fields, expected " +
                           std::to_string(defs.size()));
    for (std::size_t f = 0; f < defs.size(); ++f)
        if (!SameName(packet.fields[f].name, defs[f].name))
            throw DataSetError("Nested field '" + packet.fields[f].name + "' found where '" + defs[f].name +
                               "' was expected");
}

}  // namespace

// Fitting values are moved out; the other cases fall back to the copying overload.
Variant NormalizeValue(const FieldDef& def, Variant&& value, bool keepKinds) {
    if (AlreadyNormal(def, value)) return std::move(value);
    // A use_count of 1 means the value is the packet's only owner, so it can be changed in place
    // without affecting any other holder.
    if (def.type == FieldType::DataSet && value.IsDataSet() && value.GetDataSet() &&
        value.GetDataSet().use_count() == 1) {
        // The one owner: normalised where it lies instead of copied.
        std::shared_ptr<DataPacket> nested = value.GetDataSet();
        // Emptying the value leaves `nested` as the only owner while the packet is rewritten.
        value = Variant();
        const std::vector<FieldDef>& defs = def.children.empty() ? nested->fields : def.children;
        NormalizePacketInPlace(*nested, defs, keepKinds);
        return Variant(std::move(nested));
    }
    return NormalizeValue(def, static_cast<const Variant&>(value), keepKinds);
}

// Appends to `out` without clearing it. The length check throws before anything is added, but a
// later failing value leaves the earlier ones appended.
void NormalizeRow(const std::vector<FieldDef>& defs, std::vector<Variant>&& in, bool keepKinds,
                  std::vector<Variant>& out, std::size_t rowIndex) {
    CheckRowLength(defs, in, rowIndex);
    for (std::size_t f = 0; f < defs.size(); ++f) {
        // A value that fits moves once, straight into its place.
        if (AlreadyNormal(defs[f], in[f]))
            out.push_back(std::move(in[f]));
        else
            out.push_back(NormalizeValue(defs[f], std::move(in[f]), keepKinds));
    }
}

// Rewrites the packet's rows and field list in place.
void NormalizePacketInPlace(DataPacket& packet, const std::vector<FieldDef>& defs, bool keepKinds) {
    // The name check is skipped when `defs` is the packet's own field list or equal to it.
    // Otherwise the packet takes the new definitions after the check.
    if (&defs != &packet.fields && packet.fields != defs) {
        CheckNestedFields(packet, defs);
        packet.fields = defs;
    }
    auto normalize = [&](std::vector<Variant>& values, std::size_t r) {
        CheckRowLength(defs, values, r);
        for (std::size_t f = 0; f < defs.size(); ++f)
            if (!AlreadyNormal(defs[f], values[f])) values[f] = NormalizeValue(defs[f], std::move(values[f]), keepKinds);
    };
    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        PacketRow& row = packet.rows[r];
        normalize(row.values, r);
        // Without keepKinds, every row becomes Unchanged and loses its original values; with it,
        // only Modified rows carry originals to convert.
        if (!keepKinds) {
            row.kind = RowKind::Unchanged;
            row.original.clear();
        } else if (row.kind == RowKind::Modified) {
            normalize(row.original, r);
        }
    }
}

// The copying counterpart: every value goes through NormalizeValue, and `out` is appended to.
void NormalizeRow(const std::vector<FieldDef>& defs, const std::vector<Variant>& in, bool keepKinds,
                  std::vector<Variant>& out, std::size_t rowIndex) {
    CheckRowLength(defs, in, rowIndex);
    for (std::size_t f = 0; f < defs.size(); ++f) out.push_back(NormalizeValue(defs[f], in[f], keepKinds));
}

// Builds a new packet and leaves the input untouched. With keepKinds false, rows keep the default
// kind and no originals.
std::shared_ptr<DataPacket> NormalizePacket(const DataPacket& packet, const std::vector<FieldDef>& defs,
                                            bool keepKinds) {
    CheckNestedFields(packet, defs);
    auto result = std::make_shared<DataPacket>();
    result->fields = defs;
    result->rows.reserve(packet.rows.size());
    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        const PacketRow& in = packet.rows[r];
        PacketRow row;
        row.values.reserve(defs.size());
        NormalizeRow(defs, in.values, keepKinds, row.values, r);
        if (keepKinds) {
            row.kind = in.kind;
            if (in.kind == RowKind::Modified) {
                row.original.reserve(defs.size());
                NormalizeRow(defs, in.original, keepKinds, row.original, r);
            }
        }
        result->rows.push_back(std::move(row));
    }
    return result;
}

// Orders any two values as -1, 0 or 1. Same kinds compare directly; strings compare byte-wise with
// case significant, and two datasets always compare equal.
int CompareValues(const Variant& a, const Variant& b) {
    const VariantKind ka = a.Kind(), kb = b.Kind();
    if (ka == kb) {
        switch (ka) {
            case VariantKind::Null: return 0;
            case VariantKind::Bool: return static_cast<int>(a.GetBool()) - static_cast<int>(b.GetBool());
            case VariantKind::Int: return a.GetInt() < b.GetInt() ? -1 : (a.GetInt() > b.GetInt() ? 1 : 0);
            case VariantKind::Float:
                return a.GetFloat() < b.GetFloat() ? -1 : (a.GetFloat() > b.GetFloat() ? 1 : 0);
            case VariantKind::String: {
                const int c = a.GetString().compare(b.GetString());
                return c < 0 ? -1 : (c > 0 ? 1 : 0);
            }
            case VariantKind::DateTime: {
                const double x = a.GetDateTime().days, y = b.GetDateTime().days;
                return x < y ? -1 : (x > y ? 1 : 0);
            }
            case VariantKind::DataSet: return 0;
        }
    }
    // Null sorts before every other kind and equals only null.
    if (ka == VariantKind::Null) return -1;
    if (kb == VariantKind::Null) return 1;
    // Int and Float compare as doubles across kinds, so Int 2 against Float 2.5 gives -1.
    if (a.IsNumber() && b.IsNumber()) {
        const double x = a.AsNumber(), y = b.AsNumber();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Other mixed kinds are ordered by their position in the VariantKind enumeration, so the
    // result is consistent but not by value.
    return ka < kb ? -1 : 1;
}

namespace {

// Applies `cell` to every dataset cell of a row copy.
template <class F>
std::vector<Variant> MapNested(const std::vector<FieldDef>& defs, const Variant* values, F cell) {
    // `values` must point at least at defs.size() values. Only DataSet fields holding a packet are
    // passed to `cell`; null cells stay null.
    std::vector<Variant> out(values, values + defs.size());
    for (std::size_t f = 0; f < defs.size(); ++f)
        if (defs[f].type == FieldType::DataSet && out[f].IsDataSet() && out[f].GetDataSet())
            out[f] = cell(*out[f].GetDataSet());
    return out;
}

// Replaces a nested packet with its non-deleted rows, recursively.
Variant NestedCurrent(const DataPacket& p) { return Variant(CurrentRowsOf(p)); }

// Under an inserted parent, every surviving nested row becomes Inserted at each depth, and deleted
// nested rows are dropped.
std::shared_ptr<DataPacket> AllInsertedOf(const DataPacket& full) {
    auto result = std::make_shared<DataPacket>();
    result->fields = full.fields;
    for (const PacketRow& row : full.rows) {
        if (row.kind == RowKind::Deleted) continue;
        PacketRow out;
        out.kind = RowKind::Inserted;
        out.values = MapNested(full.fields, row.values.data(),
                               [](const DataPacket& p) { return Variant(AllInsertedOf(p)); });
        result->rows.push_back(std::move(out));
    }
    return result;
}

}  // namespace

// Deleted rows are left out, the rest keep the default kind, and nested packets are reduced the
// same way.
DataPacket CurrentRows(const std::vector<FieldDef>& defs, const std::vector<RowRef>& rows) {
    DataPacket result;
    result.fields = defs;
    result.rows.reserve(rows.size());
    for (const RowRef& row : rows) {
        if (row.kind == RowKind::Deleted) continue;
        PacketRow out;
        out.values = MapNested(defs, row.values, NestedCurrent);
        result.rows.push_back(std::move(out));
    }
    return result;
}

// Unchanged rows are left out. Nested cells follow the parent row's kind: inserted parents carry
// all nested rows as inserted, and modified parents carry only the nested changes.
DataPacket DeltaRows(const std::vector<FieldDef>& defs, const std::vector<RowRef>& rows) {
    DataPacket result;
    result.fields = defs;
    for (const RowRef& row : rows) {
        if (row.kind == RowKind::Unchanged) continue;
        PacketRow out;
        out.kind = row.kind;
        switch (row.kind) {
            case RowKind::Inserted:
                out.values = MapNested(defs, row.values, [](const DataPacket& p) { return Variant(AllInsertedOf(p)); });
                break;
            case RowKind::Modified:
                out.values = MapNested(defs, row.values, [](const DataPacket& p) { return Variant(DeltaOf(p)); });
                // Originals keep their flat values, but nested cells are nulled, since the nested
                // delta already sits in the current values.
                if (row.original)
                    out.original = MapNested(defs, row.original, [](const DataPacket&) { return Variant(); });
                break;
            // Deleted rows and any other kind keep the nested current rows.
            default: out.values = MapNested(defs, row.values, NestedCurrent); break;
        }
        result.rows.push_back(std::move(out));
    }
    return result;
}

// The refs point into the packet's row vectors and are valid only while those rows are neither
// changed nor reallocated. Originals are referenced only for Modified rows that have them.
std::vector<RowRef> RowRefsOf(const DataPacket& packet) {
    std::vector<RowRef> refs;
    refs.reserve(packet.rows.size());
    for (const PacketRow& row : packet.rows)
        refs.push_back(RowRef{row.kind, row.values.data(),
                              row.kind == RowKind::Modified && !row.original.empty() ? row.original.data() : nullptr});
    return refs;
}

// Both wrappers build short-lived refs from `full` and copy the result into a shared packet, so
// `full` must not change during the call.
std::shared_ptr<DataPacket> CurrentRowsOf(const DataPacket& full) {
    return std::make_shared<DataPacket>(CurrentRows(full.fields, RowRefsOf(full)));
}

std::shared_ptr<DataPacket> DeltaOf(const DataPacket& full) {
    return std::make_shared<DataPacket>(DeltaRows(full.fields, RowRefsOf(full)));
}

// ASCII-only upper-casing; bytes outside a..z are kept as they are.
std::string UpperName(const std::string& name) {
    std::string u = name;
    for (char& c : u) c = UpperAscii(c);
    return u;
}

// Splits on ';', trims each piece and drops empty ones. For example, "A; B;;C;" gives A, B, C, and
// an empty list gives none.
std::vector<std::string> SplitFieldList(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // Using <= lets the piece after the last ';' be read. Each pass sets start past the list's
    // end, which ends the loop.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string part = list.substr(start, end - start);
        const std::string_view t = Trimmed(part);
        if (!t.empty()) names.emplace_back(t);
        start = end + 1;
    }
    return names;
}

}  // namespace qor::platform
