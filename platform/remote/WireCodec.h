#pragma once
// The contract's values on the wire: data packets, field values, texts,
// numbers and flags as the protocol buffers of QORRemote.proto, and back.
// Codec<T> is what the operations' arguments and answers go through on both
// sides, so the client and the server cannot read one type differently.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "DataPacket.h"
#include "ProductProtocol.h"
#include "QORRemote.pb.h"
#include "ServerConnection.h"

namespace qor::platform::remote {

// A packet as bytes (fields, rows, values and nested packets), and back;
// ServerError for bytes that are not such a packet.
void PutPacket(const DataPacket& packet, std::string* out);
DataPacket GetPacket(const std::string& in);
// A packet in parts, each a packet of its own with the fields and the next
// rows, about `partBytes` of them (at least one row; a packet without rows is
// one part): each part is written into `out`, then `written` is called. The
// packet is not read again once the last part is written.
void PutPacketParts(const DataPacket& packet, std::size_t partBytes, std::string* out,
                    const std::function<void(bool last)>& written);
// A part into the packet: the first gives the fields, every part its rows.
void GetPacketPart(const std::string& in, DataPacket* into, bool first);
void PutVariant(const Variant& value, Value* out);
Variant GetVariant(const Value& in);

// Keeps the process's freed heap for the next packet instead of giving it
// back: a packet of a section or a listing's part is many megabytes of small
// blocks, and memory given back is faulted in again, page by page, at the
// next call (which cost more than the decoding itself). Both sides of the
// wire call it once.
void KeepHeapForPackets();

// A value of the wrong kind: the other side speaks another contract.
[[noreturn]] void WrongValue(const char* expected);

template <class T>
struct Codec;

template <>
struct Codec<std::string> {
    static void Put(const std::string& v, Value* out) { out->set_text(v); }
    static std::string Get(const Value& in) {
        if (in.v_case() != Value::kText) WrongValue("text");
        return in.text();
    }
};

template <>
struct Codec<bool> {
    static void Put(bool v, Value* out) { out->set_boolean(v); }
    static bool Get(const Value& in) {
        if (in.v_case() != Value::kBoolean) WrongValue("flag");
        return in.boolean();
    }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Codec<T> {
    static void Put(T v, Value* out) { out->set_integer(static_cast<std::int64_t>(v)); }
    static T Get(const Value& in) {
        if (in.v_case() != Value::kInteger) WrongValue("integer");
        return static_cast<T>(in.integer());
    }
};

template <>
struct Codec<double> {
    static void Put(double v, Value* out) { out->set_real(v); }
    static double Get(const Value& in) {
        if (in.v_case() != Value::kReal) WrongValue("number");
        return in.real();
    }
};

template <>
struct Codec<DataPacket> {
    static void Put(const DataPacket& v, Value* out) { PutPacket(v, out->mutable_packet()); }
    static DataPacket Get(const Value& in) {
        if (in.v_case() != Value::kPacket) WrongValue("packet");
        return GetPacket(in.packet());
    }
};

template <>
struct Codec<Variant> {
    static void Put(const Variant& v, Value* out) { PutVariant(v, out); }
    static Variant Get(const Value& in) { return GetVariant(in); }
};

template <>
struct Codec<TProductStatusStep> {
    static void Put(TProductStatusStep v, Value* out) { out->set_integer(static_cast<int>(v)); }
    static TProductStatusStep Get(const Value& in) {
        const int step = Codec<int>::Get(in);
        if (step < 0 || step > static_cast<int>(TProductStatusStep::Cancel)) WrongValue("status step");
        return static_cast<TProductStatusStep>(step);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static void Put(const std::vector<T>& v, Value* out) {
        List* list = out->mutable_list();
        for (const T& item : v) Codec<T>::Put(item, list->add_items());
    }
    static std::vector<T> Get(const Value& in) {
        if (in.v_case() != Value::kList) WrongValue("list");
        std::vector<T> v;
        v.reserve(static_cast<std::size_t>(in.list().items_size()));
        for (const Value& item : in.list().items()) v.push_back(Codec<T>::Get(item));
        return v;
    }
};

template <>
struct Codec<OperatorInfo> {
    static void Put(const OperatorInfo& v, Value* out);
    static OperatorInfo Get(const Value& in);
};

template <class T>
struct Codec<std::optional<T>> {
    static void Put(const std::optional<T>& v, Value* out) {
        if (v) Codec<T>::Put(*v, out);
        else out->set_null(true);
    }
    static std::optional<T> Get(const Value& in) {
        if (in.v_case() == Value::kNull) return std::nullopt;
        return Codec<T>::Get(in);
    }
};

}  // namespace qor::platform::remote
