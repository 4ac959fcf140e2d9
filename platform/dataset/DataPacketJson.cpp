/*
 * Converts data packets to and from JSON text, and wraps a packet as a dataset file tagged with a
 * format name and version. Writing runs PacketJson through FieldJson and ValuesJson down to
 * ValueJson; reading mirrors it through PacketFrom, FieldFrom, ValuesFrom and ValueFrom, and
 * nested dataset values recurse back into the packet functions. Values plain JSON cannot hold
 * (non-finite floats, strings that are not UTF-8, datetimes, nested packets) become one-key
 * objects whose key names the kind. Every malformed input ends in Bad, so callers see a single
 * DataSetError type.
 */
#include "DataPacketJson.h"

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "DataSetError.h"
#include "ValueConvert.h"

namespace qor::platform {

namespace {

using nlohmann::json;

constexpr const char* kFileFormat = "qor-dataset";
constexpr int kFileVersion = 1;

// Never returns, which lets value-returning readers such as FloatFrom and ValueFrom end with a
// call to it instead of a return.
[[noreturn]] void Bad(const std::string& what) { throw DataSetError("Invalid data packet JSON: " + what); }

// Accepts only well-formed UTF-8. The lead byte gives the length (2 to 4) and the first payload
// bits, and each continuation byte must look like 10xxxxxx. Overlong forms, code points above
// 0x10FFFF and surrogates are then rejected. Example: bytes C0 80 decode to 0, below the two-byte
// minimum of 0x80, so the result is false.
bool ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by sequence length; slots 0 and 1 are never read because len is always 2, 3 or 4
        // here.
        const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// Writes each byte as two lowercase hex digits, high nibble first, so byte 0xA5 becomes "a5".
std::string ToHex(const std::string& s) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Accepts digits of either case. Each pair becomes high*16+low, so "a5" gives 10*16+5 = 165; an
// odd length or a non-hex character raises.
std::string FromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) Bad("odd length of bytes");
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        Bad("bad hexadecimal digit");
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return out;
}

// JSON numbers cannot be NaN or infinite, so those become {"float": "NaN"}, {"float": "Infinity"}
// or {"float": "-Infinity"}; FloatFrom reverses this.
json FloatJson(double d) {
    if (std::isfinite(d)) return json(d);
    return json{{"float", std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity")}};
}

// Takes a plain number or exactly the one-key float object; any other string or shape raises.
double FloatFrom(const json& j) {
    if (j.is_number()) return j.get<double>();
    if (j.is_object() && j.size() == 1 && j.contains("float") && j["float"].is_string()) {
        const std::string s = j["float"].get<std::string>();
        if (s == "NaN") return std::nan("");
        if (s == "Infinity") return HUGE_VAL;
        if (s == "-Infinity") return -HUGE_VAL;
    }
    Bad("bad number");
}

// Declared ahead because ValueJson and ValueFrom recurse into whole packets for DataSet values.
json PacketJson(const DataPacket& packet);
DataPacket PacketFrom(const json& j);

json ValueJson(const Variant& v) {
    switch (v.Kind()) {
        case VariantKind::Null: return json(nullptr);
        case VariantKind::Bool: return json(v.GetBool());
        case VariantKind::Int: return json(v.GetInt());
        case VariantKind::Float: return FloatJson(v.GetFloat());
        case VariantKind::String:
            // A string that is not valid UTF-8 is written as hex under "bytes", so the JSON text
            // itself stays valid UTF-8.
            if (ValidUtf8(v.GetString())) return json(v.GetString());
            return json{{"bytes", ToHex(v.GetString())}};
        // A DateTime is stored as its days value through FloatJson, so non-finite days survive the
        // round trip.
        case VariantKind::DateTime: return json{{"datetime", FloatJson(v.GetDateTime().days)}};
        case VariantKind::DataSet:
            // A null packet pointer becomes {"dataset": null}, which ValueFrom reads back as an
            // empty shared pointer, not as a Null variant.
            return json{{"dataset", v.GetDataSet() ? PacketJson(*v.GetDataSet()) : json(nullptr)}};
    }
    return json(nullptr);
}

Variant ValueFrom(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return {};
        case json::value_t::boolean: return Variant(j.get<bool>());
        case json::value_t::number_integer: return Variant(j.get<std::int64_t>());
        case json::value_t::number_unsigned: {
            const auto u = j.get<std::uint64_t>();
            // Unsigned JSON integers above INT64_MAX cannot fit the variant's int64 and raise;
            // smaller ones convert unchanged.
            if (u > static_cast<std::uint64_t>(INT64_MAX)) Bad("integer out of range");
            return Variant(static_cast<std::int64_t>(u));
        }
        case json::value_t::number_float: return Variant(j.get<double>());
        case json::value_t::string: return Variant(j.get<std::string>());
        case json::value_t::object: {
            // Only one-key objects are recognised, tried as datetime, float, bytes, then dataset.
            // Any other key falls through to Bad.
            if (j.size() != 1) break;
            if (j.contains("datetime")) return Variant(DateTime{FloatFrom(j["datetime"])});
            // The whole object goes to FloatFrom, which itself checks that the value is one of the
            // three known strings.
            if (j.contains("float")) return Variant(FloatFrom(j));
            if (j.contains("bytes") && j["bytes"].is_string()) return Variant(FromHex(j["bytes"].get<std::string>()));
            if (j.contains("dataset")) {
                const json& p = j["dataset"];
                if (p.is_null()) return Variant(std::shared_ptr<DataPacket>());
                return Variant(std::make_shared<DataPacket>(PacketFrom(p)));
            }
            break;
        }
        default: break;
    }
    Bad("unexpected value " + j.dump());
}

const char* KindName(RowKind kind) {
    switch (kind) {
        case RowKind::Unchanged: return "Unchanged";
        case RowKind::Inserted: return "Inserted";
        case RowKind::Modified: return "Modified";
        case RowKind::Deleted: return "Deleted";
    }
    // Reached only for a value outside the four enumerators.
    return "Unchanged";
}

RowKind KindFrom(const std::string& name) {
    for (RowKind k : {RowKind::Unchanged, RowKind::Inserted, RowKind::Modified, RowKind::Deleted})
        if (name == KindName(k)) return k;
    Bad("unknown row kind '" + name + "'");
}

// Matches the exact names FieldTypeName produces; a name in another case is rejected.
FieldType TypeFrom(const std::string& name) {
    for (FieldType t : {FieldType::String, FieldType::Integer, FieldType::SmallInt, FieldType::Float,
                        FieldType::Currency, FieldType::Boolean, FieldType::DateTime, FieldType::Memo,
                        FieldType::DataSet})
        if (name == FieldTypeName(t)) return t;
    Bad("unknown field type '" + name + "'");
}

// Size and required are written only when they differ from 0 and false, and children only when
// present. FieldFrom restores those same defaults for missing keys, so the round trip is exact.
json FieldJson(const FieldDef& def) {
    json j{{"name", def.name}, {"type", FieldTypeName(def.type)}};
    if (def.size != 0) j["size"] = def.size;
    if (def.required) j["required"] = true;
    if (!def.children.empty()) {
        json children = json::array();
        for (const FieldDef& c : def.children) children.push_back(FieldJson(c));
        j["children"] = std::move(children);
    }
    return j;
}

FieldDef FieldFrom(const json& j) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("type") ||
        !j["type"].is_string())
        Bad("a field needs a name and a type");
    FieldDef def;
    def.name = j["name"].get<std::string>();
    def.type = TypeFrom(j["type"].get<std::string>());
    if (j.contains("size")) {
        if (!j["size"].is_number_integer()) Bad("bad size of field '" + def.name + "'");
        def.size = j["size"].get<int>();
    }
    if (j.contains("required")) {
        if (!j["required"].is_boolean()) Bad("bad required flag of field '" + def.name + "'");
        def.required = j["required"].get<bool>();
    }
    if (j.contains("children")) {
        if (!j["children"].is_array()) Bad("bad children of field '" + def.name + "'");
        for (const json& c : j["children"]) def.children.push_back(FieldFrom(c));
    }
    return def;
}

json ValuesJson(const std::vector<Variant>& values) {
    json a = json::array();
    for (const Variant& v : values) a.push_back(ValueJson(v));
    return a;
}

// Each row must hold exactly one value per packet field. The message counts rows from 1, so index
// 0 is reported as "row 1".
std::vector<Variant> ValuesFrom(const json& j, std::size_t fieldCount, std::size_t row) {
    if (!j.is_array() || j.size() != fieldCount)
        Bad("row " + std::to_string(row + 1) + " does not hold " + std::to_string(fieldCount) + " values");
    std::vector<Variant> values;
    values.reserve(j.size());
    for (const json& v : j) values.push_back(ValueFrom(v));
    return values;
}

json PacketJson(const DataPacket& packet) {
    json fields = json::array();
    for (const FieldDef& def : packet.fields) fields.push_back(FieldJson(def));
    json rows = json::array();
    for (const PacketRow& row : packet.rows) {
        json r{{"values", ValuesJson(row.values)}};
        // Unchanged rows omit "kind" and rows without originals omit "original"; PacketFrom
        // defaults both when they are absent.
        if (row.kind != RowKind::Unchanged) r["kind"] = KindName(row.kind);
        if (!row.original.empty()) r["original"] = ValuesJson(row.original);
        rows.push_back(std::move(r));
    }
    return json{{"fields", std::move(fields)}, {"rows", std::move(rows)}};
}

DataPacket PacketFrom(const json& j) {
    if (!j.is_object() || !j.contains("fields") || !j["fields"].is_array() || !j.contains("rows") ||
        !j["rows"].is_array())
        Bad("a packet needs fields and rows");
    DataPacket packet;
    for (const json& f : j["fields"]) packet.fields.push_back(FieldFrom(f));
    const std::size_t n = packet.fields.size();
    packet.rows.reserve(j["rows"].size());
    std::size_t index = 0;
    for (const json& r : j["rows"]) {
        if (!r.is_object() || !r.contains("values")) Bad("row " + std::to_string(index + 1) + " has no values");
        PacketRow row;
        row.values = ValuesFrom(r["values"], n, index);
        if (r.contains("kind")) {
            if (!r["kind"].is_string()) Bad("bad row kind");
            row.kind = KindFrom(r["kind"].get<std::string>());
        }
        // The originals must have the same count as the fields, but whether they agree with the
        // row's kind is not checked here.
        if (r.contains("original")) row.original = ValuesFrom(r["original"], n, index);
        packet.rows.push_back(std::move(row));
        ++index;
    }
    return packet;
}

// Turns the parser's exceptions into DataSetError, so callers handle only one error type.
json Parse(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        Bad(e.what());
    }
}

}  // namespace

// The indent is passed to nlohmann's dump, where -1 gives compact single-line output.
std::string DataPacketToJson(const DataPacket& packet, int indent) { return PacketJson(packet).dump(indent); }

DataPacket DataPacketFromJson(const std::string& text) { return PacketFrom(Parse(text)); }

// A file is the packet object plus "format" and "version" keys. PacketFrom ignores extra keys, so
// DataSetFileRead can hand the same object on.
std::string DataSetFileText(const DataPacket& fullPacket) {
    json j = PacketJson(fullPacket);
    j["format"] = kFileFormat;
    j["version"] = kFileVersion;
    return j.dump();
}

DataPacket DataSetFileRead(const std::string& text) {
    const json j = Parse(text);
    // Format and version are checked before the packet is read, and their errors carry their own
    // messages rather than Bad's prefix.
    if (!j.is_object() || !j.contains("format") || j["format"] != kFileFormat)
        throw DataSetError("Not a dataset file");
    if (!j.contains("version") || j["version"] != kFileVersion)
        throw DataSetError("Unsupported dataset file version");
    return PacketFrom(j);
}

}  // namespace qor::platform
