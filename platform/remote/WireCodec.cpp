#include "WireCodec.h"

#include <memory>

namespace qor::platform::remote {

namespace {

void PutField(const FieldDef& f, Field* out) {
    out->set_name(f.name);
    out->set_type(static_cast<int>(f.type));
    out->set_size(f.size);
    out->set_required(f.required);
    for (const FieldDef& child : f.children) PutField(child, out->add_children());
}

FieldDef GetField(const Field& in) {
    FieldDef f;
    f.name = in.name();
    if (in.type() < 0 || in.type() > static_cast<int>(FieldType::DataSet)) WrongValue("field type");
    f.type = static_cast<FieldType>(in.type());
    f.size = in.size();
    f.required = in.required();
    f.children.reserve(static_cast<std::size_t>(in.children_size()));
    for (const Field& child : in.children()) f.children.push_back(GetField(child));
    return f;
}

void PutValues(const std::vector<Variant>& values, google::protobuf::RepeatedPtrField<Value>* out) {
    out->Reserve(static_cast<int>(values.size()));
    for (const Variant& v : values) PutVariant(v, out->Add());
}

std::vector<Variant> GetValues(const google::protobuf::RepeatedPtrField<Value>& in) {
    std::vector<Variant> values;
    values.reserve(static_cast<std::size_t>(in.size()));
    for (const Value& v : in) values.push_back(GetVariant(v));
    return values;
}

}  // namespace

void WrongValue(const char* expected) {
    throw ServerError(std::string("the application server's answer does not fit the contract (expected ") +
                      expected + ")");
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
            if (value.GetDataSet())
                PutPacket(*value.GetDataSet(), out->mutable_packet());
            else
                out->set_null_packet(true);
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

void PutPacket(const DataPacket& packet, Packet* out) {
    out->mutable_fields()->Reserve(static_cast<int>(packet.fields.size()));
    for (const FieldDef& f : packet.fields) PutField(f, out->add_fields());
    out->mutable_rows()->Reserve(static_cast<int>(packet.rows.size()));
    for (const PacketRow& row : packet.rows) {
        Row* r = out->add_rows();
        if (row.kind != RowKind::Unchanged) r->set_kind(static_cast<int>(row.kind));
        PutValues(row.values, r->mutable_values());
        if (!row.original.empty()) PutValues(row.original, r->mutable_original());
    }
}

DataPacket GetPacket(const Packet& in) {
    DataPacket packet;
    packet.fields.reserve(static_cast<std::size_t>(in.fields_size()));
    for (const Field& f : in.fields()) packet.fields.push_back(GetField(f));
    packet.rows.reserve(static_cast<std::size_t>(in.rows_size()));
    for (const Row& r : in.rows()) {
        PacketRow row;
        if (r.kind() < 0 || r.kind() > static_cast<int>(RowKind::Deleted)) WrongValue("row kind");
        row.kind = static_cast<RowKind>(r.kind());
        row.values = GetValues(r.values());
        row.original = GetValues(r.original());
        packet.rows.push_back(std::move(row));
    }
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
