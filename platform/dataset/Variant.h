#pragma once
// A field value as the client datasets and data packets carry it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "DateTime.h"

namespace qor::platform {

struct DataPacket;

// The base library's date and time, under the name the datasets' callers use.
using qor::DateTime;

enum class VariantKind { Null, Bool, Int, Float, String, DateTime, DataSet };

class Variant {
public:
    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(std::int64_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    // Built in place from the text, with no string in between.
    explicit Variant(std::string_view v) : v_(std::in_place_type<std::string>, v) {}
    Variant(DateTime v) : v_(v) {}
    Variant(std::shared_ptr<DataPacket> v) : v_(std::move(v)) {}

    VariantKind Kind() const { return static_cast<VariantKind>(v_.index()); }
    bool IsNull() const { return v_.index() == 0; }

    bool IsBool() const { return Kind() == VariantKind::Bool; }
    bool IsInt() const { return Kind() == VariantKind::Int; }
    bool IsFloat() const { return Kind() == VariantKind::Float; }
    bool IsNumber() const { return IsInt() || IsFloat(); }
    bool IsString() const { return Kind() == VariantKind::String; }
    bool IsDateTime() const { return Kind() == VariantKind::DateTime; }
    bool IsDataSet() const { return Kind() == VariantKind::DataSet; }

    // Typed access; the wrong kind throws std::bad_variant_access.
    bool GetBool() const { return std::get<bool>(v_); }
    std::int64_t GetInt() const { return std::get<std::int64_t>(v_); }
    double GetFloat() const { return std::get<double>(v_); }
    const std::string& GetString() const { return std::get<std::string>(v_); }
    DateTime GetDateTime() const { return std::get<DateTime>(v_); }
    const std::shared_ptr<DataPacket>& GetDataSet() const { return std::get<std::shared_ptr<DataPacket>>(v_); }

    // Numbers of either kind as double (Int widened); throws for other kinds.
    double AsNumber() const { return IsInt() ? static_cast<double>(GetInt()) : GetFloat(); }

    // Same kind and same value; nested packets compare by content.
    friend bool operator==(const Variant& a, const Variant& b);

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, DateTime,
                 std::shared_ptr<DataPacket>> v_;
};

}  // namespace qor::platform
