#include "WireCodec.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace qor::platform::remote {

namespace {

// The compact form: unsigned numbers as base-128 varints, signed ones
// zig-zagged, doubles as their eight bytes, texts as length and bytes.
enum Tag : unsigned char { kNull, kFalse, kTrue, kInt, kFloat, kText, kDateTime, kPacket, kNullPacket };
constexpr int kMaxDepth = 16;  // nested packets

// Writes straight into the string's bytes, grown ahead of what is written,
// with no per-byte check of the string's own.
class Writer {
public:
    // What the string holds already is written over; its bytes past what is written are cut at the end.
    explicit Writer(std::string& out) : out_(out) { out_.resize(out_.capacity()); }
    ~Writer() { out_.resize(n_); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Byte(unsigned char b) {
        Room(1);
        out_[n_++] = static_cast<char>(b);
    }
    void Unsigned(std::uint64_t v) {
        Room(10);
        char* p = out_.data() + n_;
        while (v >= 0x80) {
            *p++ = static_cast<char>(v | 0x80);
            v >>= 7;
        }
        *p++ = static_cast<char>(v);
        n_ = static_cast<std::size_t>(p - out_.data());
    }
    void Signed(std::int64_t v) {
        Unsigned((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
    void Double(double v) {
        Room(sizeof v);
        std::memcpy(out_.data() + n_, &v, sizeof v);
        n_ += sizeof v;
    }
    void Text(const std::string& v) {
        Unsigned(v.size());
        Room(v.size());
        std::memcpy(out_.data() + n_, v.data(), v.size());
        n_ += v.size();
    }
    void Fields(const std::vector<FieldDef>& fields) {
        Unsigned(fields.size());
        for (const FieldDef& f : fields) {
            Text(f.name);
            Unsigned(static_cast<unsigned>(f.type));
            Signed(f.size);
            Byte(f.required ? 1 : 0);
            Fields(f.children);
        }
    }
    void Values(const std::vector<Variant>& values) {
        Unsigned(values.size());
        for (const Variant& v : values) Value(v);
    }
    void Value(const Variant& v) {
        switch (v.Kind()) {
            case VariantKind::Null: Byte(kNull); break;
            case VariantKind::Bool: Byte(v.GetBool() ? kTrue : kFalse); break;
            case VariantKind::Int:
                Byte(kInt);
                Signed(v.GetInt());
                break;
            case VariantKind::Float:
                Byte(kFloat);
                Double(v.GetFloat());
                break;
            case VariantKind::String:
                Byte(kText);
                Text(v.GetString());
                break;
            case VariantKind::DateTime:
                Byte(kDateTime);
                Double(v.GetDateTime().days);
                break;
            case VariantKind::DataSet:
                if (v.GetDataSet()) {
                    Byte(kPacket);
                    Packet(*v.GetDataSet());
                } else {
                    Byte(kNullPacket);
                }
                break;
        }
    }
    void Packet(const DataPacket& p) {
        Fields(p.fields);
        Unsigned(p.rows.size());
        for (const PacketRow& row : p.rows) {
            Byte(static_cast<unsigned char>(row.kind));
            Values(row.values);
            Values(row.original);
        }
    }

private:
    void Room(std::size_t bytes) {
        if (n_ + bytes > out_.size()) out_.resize(std::max<std::size_t>({n_ + bytes, 2 * out_.size(), 4096}));
    }

    std::string& out_;
    std::size_t n_ = 0;
};

class Reader {
public:
    explicit Reader(const std::string& in) : p_(in.data()), end_(in.data() + in.size()) {}
    bool AtEnd() const { return p_ == end_; }
    unsigned char Byte() {
        if (p_ == end_) WrongValue("packet bytes");
        return static_cast<unsigned char>(*p_++);
    }
    std::uint64_t Unsigned() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const unsigned char b = Byte();
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        WrongValue("packet number");
    }
    // A count of items, each at least one byte: never more than the bytes left.
    std::size_t Count() {
        const std::uint64_t n = Unsigned();
        if (n > static_cast<std::uint64_t>(end_ - p_)) WrongValue("packet count");
        return static_cast<std::size_t>(n);
    }
    std::int64_t Signed() {
        const std::uint64_t u = Unsigned();
        return static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
    }
    double Double() {
        double v;
        if (end_ - p_ < static_cast<std::ptrdiff_t>(sizeof v)) WrongValue("packet number");
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    std::string_view Text() {
        const std::size_t n = Count();
        std::string_view v(p_, n);
        p_ += n;
        return v;
    }
    std::vector<FieldDef> Fields(int depth) {
        if (depth > kMaxDepth) WrongValue("packet depth");
        std::vector<FieldDef> fields(Count());
        for (FieldDef& f : fields) {
            f.name = std::string(Text());
            const std::uint64_t type = Unsigned();
            if (type > static_cast<unsigned>(FieldType::DataSet)) WrongValue("field type");
            f.type = static_cast<FieldType>(type);
            f.size = static_cast<int>(Signed());
            f.required = Byte() != 0;
            f.children = Fields(depth + 1);
        }
        return fields;
    }
    void Values(std::vector<Variant>& values, int depth) {
        const std::size_t n = Count();
        values.reserve(n);
        for (std::size_t i = 0; i < n; ++i) values.push_back(Value(depth));
    }
    Variant Value(int depth) {
        switch (Byte()) {
            case kNull: return Variant();
            case kFalse: return Variant(false);
            case kTrue: return Variant(true);
            case kInt: return Variant(Signed());
            case kFloat: return Variant(Double());
            case kText: return Variant(Text());
            case kDateTime: return Variant(DateTime{Double()});
            case kPacket: return Variant(std::make_shared<DataPacket>(Packet(depth + 1)));
            case kNullPacket: return Variant(std::shared_ptr<DataPacket>());
            default: WrongValue("field value");
        }
    }
    DataPacket Packet(int depth) {
        if (depth > kMaxDepth) WrongValue("packet depth");
        DataPacket p;
        p.fields = Fields(depth);
        p.rows.resize(Count());
        for (PacketRow& row : p.rows) {
            const unsigned char kind = Byte();
            if (kind > static_cast<unsigned char>(RowKind::Deleted)) WrongValue("row kind");
            row.kind = static_cast<RowKind>(kind);
            Values(row.values, depth);
            Values(row.original, depth);
        }
        return p;
    }

private:
    const char* p_;
    const char* end_;
};

}  // namespace

void WrongValue(const char* expected) {
    throw ServerError(std::string("the application server's answer does not fit the contract (expected ") + expected +
                      ")");
}

void PutVariant(const Variant& value, Value* out) {
    switch (value.Kind()) {
        case VariantKind::Null: out->set_null(true); break;
        case VariantKind::Bool: out->set_boolean(value.GetBool()); break;
        case VariantKind::Int: out->set_integer(value.GetInt()); break;
        case VariantKind::Float: out->set_real(value.GetFloat()); break;
        case VariantKind::String: out->set_text(value.GetString()); break;
        case VariantKind::DateTime: out->set_datetime(value.GetDateTime().days); break;
        case VariantKind::DataSet:
            if (value.GetDataSet()) PutPacket(*value.GetDataSet(), out->mutable_packet());
            else out->set_null_packet(true);
            break;
    }
}

Variant GetVariant(const Value& in) {
    switch (in.v_case()) {
        case Value::kNull:
        case Value::V_NOT_SET: return Variant();
        case Value::kBoolean: return Variant(in.boolean());
        case Value::kInteger: return Variant(static_cast<std::int64_t>(in.integer()));
        case Value::kReal: return Variant(in.real());
        case Value::kText: return Variant(in.text());
        case Value::kDatetime: return Variant(DateTime{in.datetime()});
        case Value::kPacket: return Variant(std::make_shared<DataPacket>(GetPacket(in.packet())));
        case Value::kNullPacket: return Variant(std::shared_ptr<DataPacket>());
        case Value::kList: break;
    }
    WrongValue("field value");
}

void PutPacket(const DataPacket& packet, std::string* out) {
    out->clear();
    Writer writer(*out);
    writer.Packet(packet);
}

DataPacket GetPacket(const std::string& in) {
    Reader reader(in);
    DataPacket packet = reader.Packet(0);
    if (!reader.AtEnd()) WrongValue("packet end");
    return packet;
}

void Codec<OperatorInfo>::Put(const OperatorInfo& v, Value* out) {
    List* list = out->mutable_list();
    for (const std::string* text : {&v.nodeCode, &v.groupCode, &v.groupName, &v.userCode, &v.userName, &v.userLevel,
                                    &v.ownerCode, &v.subOwnerCode, &v.domainCode})
        list->add_items()->set_text(*text);
    Codec<std::vector<std::string>>::Put(v.subOwnerCodes, list->add_items());
    list->add_items()->set_integer(v.userId);
}

OperatorInfo Codec<OperatorInfo>::Get(const Value& in) {
    if (in.v_case() != Value::kList || in.list().items_size() != 11) WrongValue("operator");
    const auto& items = in.list().items();
    OperatorInfo v;
    int i = 0;
    for (std::string* text : {&v.nodeCode, &v.groupCode, &v.groupName, &v.userCode, &v.userName, &v.userLevel,
                              &v.ownerCode, &v.subOwnerCode, &v.domainCode})
        *text = Codec<std::string>::Get(items[i++]);
    v.subOwnerCodes = Codec<std::vector<std::string>>::Get(items[i++]);
    v.userId = Codec<int>::Get(items[i]);
    return v;
}

}  // namespace qor::platform::remote
