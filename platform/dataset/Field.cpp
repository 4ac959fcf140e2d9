/*
 * Gives each field typed access to the value its dataset holds for the field on the current or
 * edited row. Value and SetValue hand the work to the owning TClientDataSet, and each As… getter
 * converts the returned Variant by its kind, raising through the dataset's Fail when the kind or
 * text does not fit. Data fields read their definition from the dataset's own defs_ slot, so
 * changes such as SetRequired show on the dataset. Calculated and lookup fields keep a private
 * copy. NestedDataSet builds a child dataset for a dataset field on first use and wires it to this
 * field and its master.
 */
#include "Field.h"

#include <cmath>
#include <limits>

#include "ClientDataSet.h"
#include "ValueConvert.h"

namespace qor::platform {

// The dataset is held by pointer and must outlive the field; def is kept as def_ but is only read
// while dataIndex_ stays -1.
TField::TField(TClientDataSet& ds, FieldDef def, TFieldKind kind) : ds_(&ds), def_(std::move(def)), kind_(kind) {}

TField::~TField() = default;

// A data field (dataIndex_ >= 0) reads the dataset's definition at that slot, so the field and the
// dataset always agree on name, type and flags; other kinds fall back to def_.
const FieldDef& TField::Def() const { return dataIndex_ >= 0 ? ds_->defs_[static_cast<std::size_t>(dataIndex_)] : def_; }

FieldDef& TField::MutableDef() { return dataIndex_ >= 0 ? ds_->defs_[static_cast<std::size_t>(dataIndex_)] : def_; }

// For a data field this writes the dataset's definition, not a field-local copy.
void TField::SetRequired(bool required) { MutableDef().required = required; }

// Always raises through the dataset's Fail, which is why the declaration is [[noreturn]] and the
// getters may end with it instead of a return.
void TField::Cannot(const char* what) const {
    ds_->Fail("Field '" + FieldName() + "' cannot be read as " + what);
}

Variant TField::Value() const { return ds_->FieldValue(*this); }

void TField::SetValue(const Variant& value) { ds_->SetFieldValue(*this, value); }

// Fetches the whole value through the dataset just to test its kind.
bool TField::IsNull() const { return Value().IsNull(); }

std::string TField::AsString() const { return VariantToText(Value()); }

std::int64_t TField::AsLargeInt() const {
    const Variant v = Value();
    switch (v.Kind()) {
        case VariantKind::Null: return 0;
        case VariantKind::Bool: return v.GetBool() ? 1 : 0;
        case VariantKind::Int: return v.GetInt();
        case VariantKind::Float: {
            const double f = std::round(v.GetFloat());
            // 9.2e18 sits just under the int64 limit of about 9.22e18, so the cast never
            // overflows; NaN, infinities and larger magnitudes break out to Cannot.
            if (std::isfinite(f) && std::fabs(f) < 9.2e18) return static_cast<std::int64_t>(f);
            break;
        }
        // Text must parse as a whole integer through TextToInt; the error quotes the offending
        // text and field name.
        case VariantKind::String: {
            std::int64_t n = 0;
            if (TextToInt(v.GetString(), n)) return n;
            ds_->Fail("'" + v.GetString() + "' is not a valid integer value for field '" + FieldName() + "'");
        }
        default: break;
    }
    Cannot("an integer");
}

// Reads through AsLargeInt and then range-checks, so 3000000000 raises instead of wrapping to a
// negative int.
int TField::AsInteger() const {
    const std::int64_t n = AsLargeInt();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        ds_->Fail("Value " + std::to_string(n) + " of field '" + FieldName() + "' does not fit an integer");
    return static_cast<int>(n);
}

// A DateTime reads as its day count. Boolean values have no case here and raise, unlike
// AsLargeInt, which accepts them.
double TField::AsFloat() const {
    const Variant v = Value();
    switch (v.Kind()) {
        case VariantKind::Null: return 0;
        case VariantKind::Int:
        case VariantKind::Float: return v.AsNumber();
        case VariantKind::DateTime: return v.GetDateTime().days;
        case VariantKind::String: {
            double f = 0;
            if (TextToFloat(v.GetString(), f)) return f;
            ds_->Fail("'" + v.GetString() + "' is not a valid floating-point value for field '" + FieldName() +
                      "'");
        }
        default: break;
    }
    Cannot("a number");
}

// Integers are true when nonzero; Float and DateTime values are not accepted and raise.
bool TField::AsBoolean() const {
    const Variant v = Value();
    switch (v.Kind()) {
        case VariantKind::Null: return false;
        case VariantKind::Bool: return v.GetBool();
        case VariantKind::Int: return v.GetInt() != 0;
        case VariantKind::String: {
            bool b = false;
            if (TextToBool(v.GetString(), b)) return b;
            ds_->Fail("'" + v.GetString() + "' is not a valid boolean value for field '" + FieldName() + "'");
        }
        default: break;
    }
    Cannot("a boolean");
}

// Null gives a default-constructed DateTime. Numbers are taken as a day count, so 1.5 becomes days
// 1.5.
DateTime TField::AsDateTime() const {
    const Variant v = Value();
    switch (v.Kind()) {
        case VariantKind::Null: return DateTime{};
        case VariantKind::DateTime: return v.GetDateTime();
        case VariantKind::Int:
        case VariantKind::Float: return DateTime{v.AsNumber()};
        case VariantKind::String: {
            DateTime dt;
            if (TextToDateTime(v.GetString(), dt)) return dt;
            ds_->Fail("'" + v.GetString() + "' is not a valid date and time value for field '" + FieldName() +
                      "'");
        }
        default: break;
    }
    Cannot("a date and time");
}

// Only data fields of type DataSet qualify; a calculated or lookup field of that type is refused.
// The detail dataset is built once, owned by nested_ and returned on every later call.
TClientDataSet& TField::NestedDataSet() {
    if (DataType() != FieldType::DataSet || kind_ != fkData)
        ds_->Fail("Field '" + FieldName() + "' is not a dataset field");
    if (!nested_) {
        // A master named "Orders" with field "Lines" gives "Orders.Lines"; an unnamed master gives
        // just "Lines".
        nested_ = std::make_unique<TClientDataSet>(ds_->Name().empty() ? FieldName()
                                                                        : ds_->Name() + "." + FieldName());
        // The master links and defs must be set before SyncFieldsFromDefs and LoadFromMaster,
        // which build the fields and load the rows from them.
        nested_->master_ = ds_;
        nested_->masterField_ = this;
        // The child definitions are copied, so the nested dataset owns its own defs.
        nested_->defs_ = Def().children;
        nested_->SyncFieldsFromDefs();
        nested_->LoadFromMaster(true);
    }
    return *nested_;
}

}  // namespace qor::platform
