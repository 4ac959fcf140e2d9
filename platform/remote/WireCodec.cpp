#include "WireCodec.h"

#include <malloc.h>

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

std::uint64_t ZigZag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

// Writes straight into the string's bytes, in one pass over the values (a
// section's packet is megabytes of them): room is made for each value's tag
// and number, and for each text's bytes.
class Writer {
public:
    // What the string holds already is written over; its bytes past what is written are cut at the end.
    explicit Writer(std::string& out) : out_(out) {
        out_.resize(std::max<std::size_t>(out_.capacity(), 4096));
        p_ = out_.data();
        end_ = p_ + out_.size();
    }
    ~Writer() { out_.resize(static_cast<std::size_t>(p_ - out_.data())); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Packet(const DataPacket& p) {
        Fields(p.fields);
        Room(kNumber);
        Unsigned(p.rows.size());
        for (const PacketRow& row : p.rows) Row(row);
    }
    // The fields and the rows from `first` on, as many as fill `bytes`, as a
    // packet of their own; answers the row after the last one written.
    std::size_t Part(const DataPacket& p, std::size_t first, std::size_t bytes) {
        Fields(p.fields);
        // The count is known at the end: its room is kept, and it is written
        // there as a varint padded to that width.
        Room(kPartCount);
        const std::size_t count = Written();
        p_ += kPartCount;
        // At least one row, so that every part moves on.
        const std::size_t start = Written();
        std::size_t row = first;
        while (row < p.rows.size() && (row == first || Written() - start < bytes)) Row(p.rows[row++]);
        std::uint64_t n = row - first;
        char* at = out_.data() + count;
        for (std::size_t i = 0; i + 1 < kPartCount; ++i, n >>= 7) *at++ = static_cast<char>((n & 0x7f) | 0x80);
        *at = static_cast<char>(n);
        return row;
    }

private:
    static constexpr std::size_t kNumber = 10;     // a varint's most
    static constexpr std::size_t kValue = 1 + 10;  // a tag and a number (or eight bytes)
    static constexpr std::size_t kPartCount = 5;   // rows of a part: fewer than 2^35

    std::size_t Written() const { return static_cast<std::size_t>(p_ - out_.data()); }
    void Row(const PacketRow& row) {
        Room(1 + kNumber);
        Byte(static_cast<unsigned char>(row.kind));
        Values(row.values);
        Values(row.original);
    }

    void Room(std::size_t bytes) {
        if (static_cast<std::size_t>(end_ - p_) >= bytes) return;
        const std::size_t n = Written();
        out_.resize(std::max(n + bytes, 2 * out_.size()));
        p_ = out_.data() + n;
        end_ = out_.data() + out_.size();
    }
    static char* PutUnsigned(char* p, std::uint64_t v) {
        while (v >= 0x80) {
            *p++ = static_cast<char>(v | 0x80);
            v >>= 7;
        }
        *p++ = static_cast<char>(v);
        return p;
    }
    static char* PutDouble(char* p, double v) {
        std::memcpy(p, &v, sizeof v);
        return p + sizeof v;
    }
    void Byte(unsigned char b) { *p_++ = static_cast<char>(b); }
    void Unsigned(std::uint64_t v) { p_ = PutUnsigned(p_, v); }
    // Room for the length is the caller's.
    void Text(const std::string& v) {
        Unsigned(v.size());
        Room(v.size());
        std::memcpy(p_, v.data(), v.size());
        p_ += v.size();
    }
    void Fields(const std::vector<FieldDef>& fields) {
        Room(kNumber);
        Unsigned(fields.size());
        for (const FieldDef& f : fields) {
            Room(kNumber);
            Text(f.name);
            Room(3 * kNumber);
            Unsigned(static_cast<unsigned>(f.type));
            Unsigned(ZigZag(f.size));
            Byte(f.required ? 1 : 0);
            Fields(f.children);
        }
    }
    // The count's room is the caller's. The bytes go through a local pointer,
    // which the stores of chars cannot be taken to change.
    void Values(const std::vector<Variant>& values) {
        Unsigned(values.size());
        for (const Variant& v : values) {
            Room(kValue);
            char* p = p_;
            switch (v.Kind()) {
                case VariantKind::Null: *p++ = static_cast<char>(kNull); break;
                case VariantKind::Bool: *p++ = static_cast<char>(v.GetBool() ? kTrue : kFalse); break;
                case VariantKind::Int:
                    *p++ = static_cast<char>(kInt);
                    p = PutUnsigned(p, ZigZag(v.GetInt()));
                    break;
                case VariantKind::Float:
                    *p++ = static_cast<char>(kFloat);
                    p = PutDouble(p, v.GetFloat());
                    break;
                case VariantKind::String:
                    *p++ = static_cast<char>(kText);
                    p_ = p;
                    Text(v.GetString());
                    p = p_;
                    break;
                case VariantKind::DateTime:
                    *p++ = static_cast<char>(kDateTime);
                    p = PutDouble(p, v.GetDateTime().days);
                    break;
                case VariantKind::DataSet:
                    *p++ = static_cast<char>(v.GetDataSet() ? kPacket : kNullPacket);
                    p_ = p;
                    if (v.GetDataSet()) Packet(*v.GetDataSet());
                    p = p_;
                    break;
            }
            p_ = p;
        }
        Room(kNumber);  // the next count
    }

    std::string& out_;
    char* p_ = nullptr;
    char* end_ = nullptr;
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
    // Each value made in its place in the row, with no value in between.
    void Values(std::vector<Variant>& values, int depth) {
        const std::size_t n = Count();
        values.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            switch (Byte()) {
                case kNull: values.emplace_back(); break;
                case kFalse: values.emplace_back(false); break;
                case kTrue: values.emplace_back(true); break;
                case kInt: values.emplace_back(Signed()); break;
                case kFloat: values.emplace_back(Double()); break;
                case kText: values.emplace_back(Text()); break;
                case kDateTime: values.emplace_back(DateTime{Double()}); break;
                case kPacket: values.emplace_back(std::make_shared<DataPacket>(Packet(depth + 1))); break;
                case kNullPacket: values.emplace_back(std::shared_ptr<DataPacket>()); break;
                default: WrongValue("field value");
            }
        }
    }
    DataPacket Packet(int depth) {
        if (depth > kMaxDepth) WrongValue("packet depth");
        DataPacket p;
        p.fields = Fields(depth);
        Rows(p.rows, depth);
        return p;
    }
    // The rows, after those `rows` holds.
    void Rows(std::vector<PacketRow>& rows, int depth) {
        const std::size_t before = rows.size();
        rows.resize(before + Count());
        for (auto row = rows.begin() + static_cast<std::ptrdiff_t>(before); row != rows.end(); ++row) {
            const unsigned char kind = Byte();
            if (kind > static_cast<unsigned char>(RowKind::Deleted)) WrongValue("row kind");
            row->kind = static_cast<RowKind>(kind);
            Values(row->values, depth);
            Values(row->original, depth);
        }
    }

private:
    const char* p_;
    const char* end_;
};

}  // namespace

void KeepHeapForPackets() {
    // Blocks up to the most glibc allows come from the heap, and the heap's
    // free top is kept up to what a few such packets take.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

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
    Writer writer(*out);
    writer.Packet(packet);
}

DataPacket GetPacket(const std::string& in) {
    Reader reader(in);
    DataPacket packet = reader.Packet(0);
    if (!reader.AtEnd()) WrongValue("packet end");
    return packet;
}

void PutPacketParts(const DataPacket& packet, std::size_t partBytes, std::string* out,
                    const std::function<void(bool last)>& written) {
    for (std::size_t row = 0;;) {
        {
            Writer writer(*out);
            row = writer.Part(packet, row, partBytes);
        }
        const bool last = row >= packet.rows.size();
        written(last);
        if (last) return;
    }
}

void GetPacketPart(const std::string& in, DataPacket* into, bool first) {
    Reader reader(in);
    std::vector<FieldDef> fields = reader.Fields(0);
    if (first) into->fields = std::move(fields);
    else if (fields != into->fields) WrongValue("the fields of the packet's first part");
    reader.Rows(into->rows, 0);
    if (!reader.AtEnd()) WrongValue("packet end");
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
