#pragma once
// A field of a client dataset: a typed column read and written through the
// dataset's current row (or the row being edited).

#include <cstdint>
#include <memory>
#include <string>

#include "DataPacket.h"
#include "Variant.h"

namespace qor::platform {

class TClientDataSet;

enum TFieldKind { fkData, fkCalculated, fkLookup };

class TField {
public:
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;
    ~TField();

    const std::string& FieldName() const { return Def().name; }
    FieldType DataType() const { return Def().type; }
    int Size() const { return Def().size; }
    bool Required() const { return Def().required; }
    void SetRequired(bool required);
    TFieldKind FieldKind() const { return kind_; }
    // Position in the dataset's field list.
    int Index() const { return index_; }
    TClientDataSet& DataSet() const { return *ds_; }

    // Read-only fields refuse writes; calculated and lookup fields are always
    // read-only outside OnCalcFields.
    bool ReadOnly() const { return readOnly_ || kind_ != fkData; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Presentation hints for views.
    std::string DisplayLabel;
    bool Visible = true;
    int DisplayWidth = 0;

    // Lookup fields: the row of LookupDataSet whose LookupKeyFields equal this
    // row's KeyFields gives LookupResultField.
    TClientDataSet* LookupDataSet() const { return lookupDataSet_; }
    const std::string& KeyFields() const { return keyFields_; }
    const std::string& LookupKeyFields() const { return lookupKeyFields_; }
    const std::string& LookupResultField() const { return lookupResultField_; }

    Variant Value() const;
    void SetValue(const Variant& value);
    bool IsNull() const;
    void Clear() { SetValue(Variant()); }

    // Reads convert the stored value (null reads as empty text, 0, false);
    // a value that cannot be converted raises DataSetError.
    std::string AsString() const;
    void SetAsString(const std::string& value) { SetValue(Variant(value)); }
    int AsInteger() const;
    std::int64_t AsLargeInt() const;
    void SetAsInteger(std::int64_t value) { SetValue(Variant(value)); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(Variant(value)); }
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(Variant(value)); }
    DateTime AsDateTime() const;
    void SetAsDateTime(DateTime value) { SetValue(Variant(value)); }

    // The detail dataset of a dataset field; it follows the master's current
    // row. Raises for other field types.
    TClientDataSet& NestedDataSet();

private:
    friend class TClientDataSet;
    TField(TClientDataSet& ds, FieldDef def, TFieldKind kind);
    const FieldDef& Def() const;
    FieldDef& MutableDef();
    [[noreturn]] void Cannot(const char* what) const;

    TClientDataSet* ds_;
    FieldDef def_;  // calculated and lookup fields; data fields live in the dataset's defs
    TFieldKind kind_;
    int index_ = 0;
    int dataIndex_ = -1;  // slot in the row storage (data fields)
    int calcSlot_ = -1;   // slot in the calculated buffer
    bool readOnly_ = false;
    TClientDataSet* lookupDataSet_ = nullptr;
    std::string keyFields_, lookupKeyFields_, lookupResultField_;
    std::unique_ptr<TClientDataSet> nested_;
};

}  // namespace qor::platform
