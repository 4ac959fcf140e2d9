#pragma once
// Conversions between field values and their text, and the normalisation of a
// value to the storage kind of a field type. Shared by fields, datasets and files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "DateTime.h"
#include "Variant.h"

namespace qor::platform {

const char* FieldTypeName(FieldType type);

// The base library's civil-day arithmetic, under the names used here.
using qor::CivilFromDays;
using qor::DaysFromCivil;

// Text of a value the way fields show it: numbers in shortest form ("12.5",
// "100"), booleans "True"/"False", date-times "yyyy-mm-dd hh:nn:ss" (date only
// when the time is midnight), null as empty text.
std::string VariantToText(const Variant& value);

// Text of a value as grids and exports show it: the value's own text, and
// currency with two decimals.
std::string FieldDisplayText(FieldType type, const Variant& value);

std::string FloatToText(double value);
std::string DateTimeToText(DateTime value);

// Strict parsers: surrounding blanks are allowed, anything else that is not part
// of the value makes them fail.
bool TextToInt(const std::string& text, std::int64_t& out);
bool TextToFloat(const std::string& text, double& out);
bool TextToBool(const std::string& text, bool& out);
// "yyyy-mm-dd", "yyyy/mm/dd", optionally followed by " hh:nn", " hh:nn:ss" or
// " hh:nn:ss.zzz" (a 'T' may stand for the blank).
bool TextToDateTime(const std::string& text, DateTime& out);

DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int msec = 0);

// Cuts a UTF-8 text to at most `chars` characters, never inside a character.
std::string TruncateUtf8(const std::string& text, std::size_t chars);

// Converts `value` to the storage kind of the field `def` (Int for integer
// types, Float for float and currency, String for texts, ...). Strings longer
// than the field size are cut to the size. An empty text into a non-text field
// gives null. Raises DataSetError naming the field when the value does not fit.
// Nested packets are normalised with NormalizePacket (keeping change kinds).
Variant NormalizeValue(const FieldDef& def, const Variant& value, bool keepKinds = true);
// The same, taking the value over: no copy where it already fits, and a nested
// packet owned by nobody else normalised where it lies.
Variant NormalizeValue(const FieldDef& def, Variant&& value, bool keepKinds = true);

// A copy of `packet` with every value normalised to `defs` (row length checked).
// keepKinds=false gives plain rows as read (kinds Unchanged, no originals).
std::shared_ptr<DataPacket> NormalizePacket(const DataPacket& packet, const std::vector<FieldDef>& defs,
                                            bool keepKinds);

// Normalises one row of `defs.size()` values into `out` (appended).
void NormalizeRow(const std::vector<FieldDef>& defs, const std::vector<Variant>& in, bool keepKinds,
                  std::vector<Variant>& out, std::size_t rowIndex);
void NormalizeRow(const std::vector<FieldDef>& defs, std::vector<Variant>&& in, bool keepKinds,
                  std::vector<Variant>& out, std::size_t rowIndex);

// NormalizePacket on the packet itself; the same checks, and `defs` become its fields.
void NormalizePacketInPlace(DataPacket& packet, const std::vector<FieldDef>& defs, bool keepKinds);

// Three-way order used by indexes: null first, numbers numerically, texts
// byte-wise, false before true, date-times by time.
int CompareValues(const Variant& a, const Variant& b);

// One row of a full-state table (rows with change kinds, deleted rows kept
// with their values as of the last merge), wherever it is stored.
struct RowRef {
    RowKind kind;
    const Variant* values;
    const Variant* original;  // Modified rows only, else nullptr
};

// The current rows as read: deleted rows dropped, kinds Unchanged, nested
// cells likewise. This is also the state after merging the change log.
DataPacket CurrentRows(const std::vector<FieldDef>& defs, const std::vector<RowRef>& rows);
// The changed rows only. Inserted rows carry all their nested rows as inserted;
// modified rows carry the nested delta in `values` and null in `original` for
// dataset fields; deleted rows carry their nested rows as read.
DataPacket DeltaRows(const std::vector<FieldDef>& defs, const std::vector<RowRef>& rows);

std::vector<RowRef> RowRefsOf(const DataPacket& packet);
std::shared_ptr<DataPacket> CurrentRowsOf(const DataPacket& full);
std::shared_ptr<DataPacket> DeltaOf(const DataPacket& full);

// Upper-case (ASCII) copy, the key of every field-name lookup.
std::string UpperName(const std::string& name);
// Splits "A;B; C;" into trimmed non-empty names.
std::vector<std::string> SplitFieldList(const std::string& list);

}  // namespace qor::platform
