/*
 * An in-memory table with a cursor. Values sit flat in values_, one block of field-count values
 * per stored row id. meta_ marks each row as Unchanged, Inserted, Modified, Deleted or dead, and
 * originals_ keeps the pre-edit values of Modified rows. natural_ is the storage order; view_ is
 * the filtered and sorted list of visible ids; posOfRow_ maps an id back to its view position;
 * cur_ indexes view_. Edits go into editBuf_ until Post. Generation counters invalidate the
 * calculated-field, key-hash and aggregate caches. A DataSet field's cell holds a packet that a
 * nested detail dataset loads from and writes back to.
 */
#include "ClientDataSet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>

#include "DataPacketJson.h"
#include "FilterExpression.h"
#include "ValueConvert.h"

namespace qor::platform {

namespace {

// Returned by reference from Cell when there is no current row, so no temporary has to outlive the
// call.
const Variant kNull;

// Views smaller than this are searched row by row.
constexpr std::size_t kHashThreshold = 64;
// Bounds the number of KeyCache entries. When a new field list is searched with the list full, the
// first entry in keyCaches_ is dropped.
constexpr std::size_t kMaxKeyCaches = 4;

// Folds only ASCII a to z. Other bytes, including those of multibyte UTF-8 text, are compared as
// they are in case-insensitive searches.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Post uses this to find which fields an edit changed. Two DataSet cells count as equal only when
// they share one packet object. WriteBackToMaster makes a new packet each time, so a changed
// detail shows up as a change.
bool SameCell(const Variant& a, const Variant& b) {
    // Nested packets are never changed in place, so identity is enough.
    if (a.IsDataSet() && b.IsDataSet()) return a.GetDataSet() == b.GetDataSet();
    return a == b;
}

// With partial set the key only has to be a prefix of the cell. For example, cell "Smith" and key
// "smi" match when both partial and case-insensitive are set. Without partial the sizes differ, so
// the result is false before any byte is compared.
bool TextMatches(const std::string& cell, const std::string& key, bool caseIns, bool partial) {
    if (partial ? cell.size() < key.size() : cell.size() != key.size()) return false;
    if (!caseIns) return std::memcmp(cell.data(), key.data(), key.size()) == 0;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (UpperAscii(cell[i]) != UpperAscii(key[i])) return false;
    return true;
}

// Scrambles all 64 bits, so integer keys that differ only in their low bits still fall into
// different buckets after FindRow masks the hash.
std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

// -0.0 == 0 is true, so the assignment replaces -0 with +0. Both then give the same bits and the
// same bucket.
std::uint64_t DoubleBits(double d) {
    if (d == 0) d = 0;  // one hash for -0 and 0
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Must give equal hashes for any cell and key that RowMatches accepts, because FindRow only looks
// in the key's bucket. DataSet cells all hash to 0, but DataFieldIndex keeps such fields out of
// searches.
std::uint64_t ValueHash(const Variant& v, bool caseIns) {
    switch (v.Kind()) {
        case VariantKind::Null: return 0x51ed2701ull;
        case VariantKind::Bool: return v.GetBool() ? 2 : 1;
        case VariantKind::Int: return Mix(static_cast<std::uint64_t>(v.GetInt()));
        case VariantKind::Float: return Mix(DoubleBits(v.GetFloat()));
        case VariantKind::DateTime: return Mix(DoubleBits(v.GetDateTime().days) ^ 0x7ull);
        // Hashes the text byte by byte by xor and multiply. With caseIns set, "abc" and "ABC" fold
        // to the same bytes and so the same bucket, matching TextMatches.
        case VariantKind::String: {
            std::uint64_t h = 1469598103934665603ull;
            for (char c : v.GetString()) {
                h ^= static_cast<unsigned char>(caseIns ? UpperAscii(c) : c);
                h *= 1099511628211ull;
            }
            return h;
        }
        case VariantKind::DataSet: return 0;
    }
    return 0;
}

// Depends on the order of its inputs, so multi-field keys (1, 2) and (2, 1) normally hash
// differently.
std::uint64_t Combine(std::uint64_t h, std::uint64_t v) { return Mix(h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6))); }

// Feeds a stored row to the filter program without copying values.
struct StoredRowReader final : FilterRowReader {
    explicit StoredRowReader(const Variant* r) : row(r) {}
    const Variant& FieldValue(int fieldIndex) const override { return row[fieldIndex]; }
    const Variant* row;
};

// Restores a mutable member when a callback leaves by exception.
template <class T>
struct Restorer {
    T& ref;
    T saved;
    Restorer(T& r, T value) : ref(r), saved(r) { ref = value; }
    ~Restorer() { ref = saved; }
};

}  // namespace

// ---------------------------------------------------------------------------
// construction, errors

TClientDataSet::TClientDataSet() = default;

TClientDataSet::TClientDataSet(std::string name) : name_(std::move(name)) {}

TClientDataSet::~TClientDataSet() = default;

// Every error message is prefixed with the dataset's name when it has one.
void TClientDataSet::Fail(const std::string& message) const {
    throw DataSetError(name_.empty() ? message : name_ + ": " + message);
}

void TClientDataSet::CheckActive() const {
    if (state_ == dsInactive) Fail("Cannot perform this operation on a closed dataset");
}

// A detail may change its rows only when its master has a current record or is editing one. The
// master's insert buffer also counts as a record.
void TClientDataSet::CheckMasterRecord() const {
    if (master_ && !master_->Editing() && master_->view_.empty())
        Fail("Cannot change detail rows without a master record");
}

// ---------------------------------------------------------------------------
// layout

TField& TClientDataSet::NewField(FieldDef def, TFieldKind kind) {
    // The duplicate check looks up names through byName_, which holds upper-cased names, so "Name"
    // and "NAME" clash.
    if (FindField(def.name)) Fail("Duplicate field name '" + def.name + "'");
    if (def.name.empty()) Fail("A field needs a name");
    // A data field gets an empty def; RenumberFields then copies its name from defs_. Calculated
    // and lookup fields keep their own def.
    std::unique_ptr<TField> field(new TField(*this, kind == fkData ? FieldDef{} : def, kind));
    TField& ref = *field;
    if (kind == fkData) {
        defs_.push_back(std::move(def));
        const auto dataFields = static_cast<std::size_t>(
            std::count_if(fields_.begin(), fields_.end(), [](const auto& f) { return f->kind_ == fkData; }));
        if (dataFields != defs_.size() - 1) {
            // The list was edited through FieldDefs(): lay the fields out from it again.
            SyncFieldsFromDefs();
            return *fields_[defs_.size() - 1];
        }
        // Data fields fill the first defs_.size() slots of fields_, with calculated and lookup
        // fields after them. For example, with data A and B and calc C, adding data D puts it at
        // slot 2 and moves C to slot 3.
        fields_.insert(fields_.begin() + static_cast<std::ptrdiff_t>(defs_.size() - 1), std::move(field));
        // The new data field starts at generation 1.
        fieldGen_.resize(defs_.size(), 1);
    } else {
        fields_.push_back(std::move(field));
    }
    RenumberFields();
    // Bumping layoutGen_ makes the filter, sort, calculated-field and aggregate parses stale.
    ++layoutGen_;
    return ref;
}

TField& TClientDataSet::AddField(const std::string& name, FieldType type, int size, bool required) {
    FieldDef def;
    def.name = name;
    def.type = type;
    // Only String fields keep a size; any other type gets 0.
    def.size = type == FieldType::String ? size : 0;
    def.required = required;
    return AddField(def);
}

TField& TClientDataSet::AddField(const FieldDef& def) {
    if (master_) Fail("The fields of a nested dataset come from its master");
    if (Active()) Fail("Cannot add data field '" + def.name + "' to an open dataset");
    return NewField(def, fkData);
}

TField& TClientDataSet::AddCalcField(const std::string& name, FieldType type, int size) {
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = type == FieldType::String ? size : 0;
    TField& field = NewField(def, fkCalculated);
    if (Active()) Notify(pLayout);
    return field;
}

TField& TClientDataSet::AddLookupField(const std::string& name, FieldType type, int size,
                                       TClientDataSet& lookupDataSet, const std::string& keyFields,
                                       const std::string& lookupKeyFields, const std::string& lookupResultField) {
    // Each key field pairs with one lookup key field. "A;B" against "X" is refused, and so is an
    // empty keyFields list.
    if (SplitFieldList(keyFields).size() != SplitFieldList(lookupKeyFields).size() || keyFields.empty())
        Fail("Lookup field '" + name + "' needs as many key fields as lookup key fields");
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = type == FieldType::String ? size : 0;
    TField& field = NewField(def, fkLookup);
    field.lookupDataSet_ = &lookupDataSet;
    field.keyFields_ = keyFields;
    field.lookupKeyFields_ = lookupKeyFields;
    field.lookupResultField_ = lookupResultField;
    if (Active()) Notify(pLayout);
    return field;
}

// Names are compared case-insensitively through UpperName. They must be unique among the new data
// definitions and must not clash with the current calculated and lookup fields.
void TClientDataSet::CheckDefs(const std::vector<FieldDef>& defs) const {
    std::unordered_map<std::string, int> seen;
    for (const FieldDef& def : defs) {
        if (def.name.empty()) Fail("A field needs a name");
        if (!seen.emplace(UpperName(def.name), 0).second) Fail("Duplicate field name '" + def.name + "'");
    }
    for (const auto& field : fields_)
        if (field->kind_ != fkData && seen.count(UpperName(field->FieldName())))
            Fail("Duplicate field name '" + field->FieldName() + "'");
}

// Reuses existing data TField objects whose names match a new definition, case-insensitively, so
// references callers hold stay valid. Old data fields with no match are destroyed when old goes
// out of scope. Calculated and lookup fields keep their order after the data fields.
void TClientDataSet::SyncFieldsFromDefs() {
    std::vector<std::unique_ptr<TField>> old = std::move(fields_);
    fields_.clear();
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        std::unique_ptr<TField> field;
        for (auto& candidate : old)
            if (candidate && candidate->kind_ == fkData && SameName(candidate->def_.name, defs_[i].name)) {
                field = std::move(candidate);
                break;
            }
        if (!field) field.reset(new TField(*this, FieldDef{}, fkData));
        field->def_.name = defs_[i].name;  // remembered to match fields by name at the next layout
        fields_.push_back(std::move(field));
    }
    for (auto& candidate : old)
        if (candidate && candidate->kind_ != fkData) fields_.push_back(std::move(candidate));
    RenumberFields();
    // Every data field's generation is set to the current dataGen_, so caches stamped with an
    // older layout no longer match.
    fieldGen_.assign(defs_.size(), dataGen_);
    ++layoutGen_;
    for (std::size_t i = 0; i < defs_.size(); ++i) {
        TField& field = *fields_[i];
        if (!field.nested_) continue;
        // A field that is no longer of DataSet type drops its nested detail.
        if (defs_[i].type != FieldType::DataSet) {
            field.nested_.reset();
            continue;
        }
        // If the child layout is unchanged, the detail keeps its rows and fields.
        if (field.nested_->defs_ == defs_[i].children) continue;
        // The stored rows have the old shape: drop them; the master's next sync reloads.
        field.nested_->ClearStorage();
        field.nested_->synced_.reset();
        field.nested_->defs_ = defs_[i].children;
        field.nested_->SyncFieldsFromDefs();
    }
}

// Recomputes every field's index. A data field's dataIndex_ equals its slot. Calculated fields get
// consecutive cache slots: with A and B data, X calc, Y lookup and Z calc, X gets slot 0, Z gets
// slot 1, and calcCount_ is 2.
void TClientDataSet::RenumberFields() {
    byName_.clear();
    calcCount_ = 0;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        TField& f = *fields_[i];
        f.index_ = static_cast<int>(i);
        if (f.kind_ == fkData) {
            f.dataIndex_ = static_cast<int>(i);
            f.def_.name = defs_[i].name;
        }
        if (f.kind_ == fkCalculated) f.calcSlot_ = calcCount_++;
        byName_[UpperName(f.FieldName())] = static_cast<int>(i);
    }
}

// Accepts only 0 to FieldCount()-1. With no fields the message shows the range as 0..-1.
TField& TClientDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        Fail("Field index " + std::to_string(index) + " out of range (0.." + std::to_string(FieldCount() - 1) + ")");
    return *fields_[static_cast<std::size_t>(index)];
}

TField* TClientDataSet::FindField(const std::string& name) const {
    const auto it = byName_.find(UpperName(name));
    return it == byName_.end() ? nullptr : fields_[static_cast<std::size_t>(it->second)].get();
}

TField& TClientDataSet::FieldByName(const std::string& name) const {
    TField* field = FindField(name);
    if (!field) Fail("Field '" + name + "' not found");
    return *field;
}

// Filters, searches, indexes and aggregates work on stored cells only. Calculated, lookup and
// DataSet fields are therefore refused by name here.
int TClientDataSet::DataFieldIndex(const std::string& name, const char* use) const {
    const TField& field = FieldByName(name);
    if (field.kind_ != fkData || field.DataType() == FieldType::DataSet)
        Fail("Field '" + field.FieldName() + "' cannot be used in " + use);
    return field.dataIndex_;
}

// The list is split by SplitFieldList. An empty list fails so that a search or index always has at
// least one field.
std::vector<int> TClientDataSet::DataFieldList(const std::string& list, const char* use) const {
    std::vector<int> result;
    for (const std::string& name : SplitFieldList(list)) result.push_back(DataFieldIndex(name, use));
    if (result.empty()) Fail(std::string("No fields given for ") + use);
    return result;
}

// ---------------------------------------------------------------------------
// storage

void TClientDataSet::ClearStorage() {
    // Drops all rows, the change log and any edit, then bumps dataGen_, viewGen_ and every field
    // generation. Caches stamped before this no longer match.
    values_.clear();
    meta_.clear();
    originals_.clear();
    natural_.clear();
    rank_.clear();
    rankValid_ = false;
    view_.clear();
    posOfRow_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    DiscardEdit();
    ++dataGen_;
    ++viewGen_;
    TouchAllFields();
    keyCaches_.clear();
}

void TClientDataSet::DiscardEdit() {
    // Leaves edit or insert state without writing anything back. The editGen_ bump makes the
    // calculated-field cache recompute.
    if (Editing()) state_ = dsBrowse;
    editBuf_.clear();
    editRow_ = -1;
    insertBefore_ = -1;
    modified_ = false;
    ++editGen_;
}

void TClientDataSet::TouchAllFields() {
    // New fields start at 0 and then every entry is incremented. Any key cache or aggregate
    // stamped with the old values is therefore stale.
    fieldGen_.resize(defs_.size(), 0);
    for (auto& gen : fieldGen_) ++gen;
}

// normalized means the rows already have exactly one value per definition. consume lets values be
// moved out of the packet. keepKinds keeps row kinds and originals, as nested and file loads need.
// Without it every row loads as Unchanged, with an empty change log.
void TClientDataSet::LoadPacket(const DataPacket& packet, bool keepKinds, bool normalized, bool consume) {
    std::vector<FieldDef> defs = packet.fields;
    // A DataSet definition with no children takes its child layout from the first row whose cell
    // holds a packet.
    for (std::size_t f = 0; f < defs.size(); ++f) {
        if (defs[f].type != FieldType::DataSet || !defs[f].children.empty()) continue;
        for (const PacketRow& row : packet.rows)
            if (f < row.values.size() && row.values[f].IsDataSet() && row.values[f].GetDataSet()) {
                defs[f].children = row.values[f].GetDataSet()->fields;
                break;
            }
    }
    CheckDefs(defs);

    // Built aside, so that a bad packet leaves the dataset as it was.
    const std::size_t nd = defs.size();
    std::vector<Variant> values;
    values.reserve(packet.rows.size() * nd);
    std::vector<RowMeta> meta(packet.rows.size());
    std::vector<std::vector<Variant>> originals;
    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        const PacketRow& row = packet.rows[r];
        if (normalized) {
            if (row.values.size() != nd)
                Fail("Row " + std::to_string(r + 1) + " has " + std::to_string(row.values.size()) +
                     " values for " + std::to_string(nd) + " fields");
            values.insert(values.end(), row.values.begin(), row.values.end());
        } else if (consume) {
            // The caller handed the packet over, so its values move.
            auto& taken = const_cast<PacketRow&>(row).values;
            // Each row is converted to the field types and appended to values.
            NormalizeRow(defs, std::move(taken), keepKinds, values, r);
            // Freed while still in the cache, not in a cold pass afterwards.
            std::vector<Variant>().swap(taken);
        } else {
            NormalizeRow(defs, row.values, keepKinds, values, r);
        }
        // Without keepKinds the default RowMeta stays, which is Unchanged with no original.
        if (!keepKinds) continue;
        meta[r].kind = row.kind;
        if (row.kind == RowKind::Modified) {
            std::vector<Variant> orig;
            orig.reserve(nd);
            // A normalized original of the right size is copied as it is. Any other original is
            // normalized against the definitions first.
            if (normalized && row.original.size() == nd)
                orig = row.original;
            else
                NormalizeRow(defs, row.original, keepKinds, orig, r);
            meta[r].orig = static_cast<std::int32_t>(originals.size());
            originals.push_back(std::move(orig));
        }
    }

    // The new rows are built by now, and the dataset's state is replaced from here on.
    DiscardEdit();
    // When the dataset is open with identical definitions, the TField objects stay as they are.
    // Otherwise the fields are laid out again from the new definitions.
    const bool sameLayout = Active() && defs == defs_;
    defs_ = std::move(defs);
    values_ = std::move(values);
    meta_ = std::move(meta);
    originals_ = std::move(originals);
    natural_.resize(meta_.size());
    // The storage order is simply 0 to n-1 after a load.
    std::iota(natural_.begin(), natural_.end(), 0u);
    rankValid_ = false;
    keyCaches_.clear();
    ++dataGen_;
    if (!sameLayout) SyncFieldsFromDefs();
    TouchAllFields();
    state_ = dsBrowse;
    // false puts the cursor on the first visible row.
    RebuildView(false);
}

void TClientDataSet::Opened() {
    // Observers hear of the new layout first, then AfterOpen runs, and only then do details load
    // and the scroll event fire.
    Notify(pLayout);
    if (AfterOpen) AfterOpen(*this);
    AfterMove(true);
}

void TClientDataSet::CreateDataSet() {
    // Opens empty from the current definitions. A nested dataset cannot do this because its rows
    // come from the master's cell.
    if (master_) Fail("A nested dataset opens with its master");
    CheckDefs(defs_);
    ClearStorage();
    SyncFieldsFromDefs();
    state_ = dsBrowse;
    RebuildView(false);
    Opened();
}

void TClientDataSet::Close() {
    if (!Active()) return;
    // The storage is cleared before the details close, and observers get one layout notice at the
    // end.
    ClearStorage();
    state_ = dsInactive;
    synced_.reset();
    ForEachDetail([](TClientDataSet& d) { d.Close(); });
    Notify(pLayout);
}

void TClientDataSet::SetData(const DataPacket& packet) {
    if (master_) {
        // Replaces the detail rows of the master's current row.
        CheckActive();
        CheckMasterRecord();
        DiscardEdit();
        auto normalizedPacket = NormalizePacket(packet, defs_, false);
        synced_.reset();
        LoadPacket(*normalizedPacket, true, true);
        WriteBackToMaster();
        Notify(pData);
        AfterMove(true);
        return;
    }
    // A top-level SetData loads every row as Unchanged, so ChangeCount is 0 afterwards.
    LoadPacket(packet, false, false);
    Opened();
}

void TClientDataSet::SetData(DataPacket&& packet) {
    if (master_) {
        SetData(static_cast<const DataPacket&>(packet));
        return;
    }
    // The rvalue form lets LoadPacket move the row values instead of copying them.
    LoadPacket(packet, false, false, true);
    Opened();
}

// Matches packet fields to this dataset's fields by name. Fields the packet lacks become Null and
// extra packet fields are ignored. With fields ID, Name and a packet of Name, Age, source is [-1,
// 0], so ID is Null and Age is dropped. The rows are appended as Unchanged.
void TClientDataSet::AppendData(const DataPacket& packet) {
    CheckActive();
    PrepareMove();
    CheckMasterRecord();
    const std::size_t nd = defs_.size();
    std::vector<int> source(nd);
    for (std::size_t f = 0; f < nd; ++f) source[f] = packet.FieldIndex(defs_[f].name);
    std::vector<Variant> values;
    values.reserve(packet.rows.size() * nd);
    std::vector<Variant> in(nd);
    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        const PacketRow& row = packet.rows[r];
        // Every row must have one value per packet field. The whole packet is checked before
        // anything is stored.
        if (row.values.size() != packet.fields.size())
            Fail("Row " + std::to_string(r + 1) + " has " + std::to_string(row.values.size()) + " values for " +
                 std::to_string(packet.fields.size()) + " fields");
        for (std::size_t f = 0; f < nd; ++f)
            in[f] = source[f] >= 0 ? row.values[static_cast<std::size_t>(source[f])] : Variant();
        NormalizeRow(defs_, in, false, values, r);
    }
    // The new ids continue after the existing stored rows.
    const std::uint32_t first = RowCount();
    values_.insert(values_.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        meta_.emplace_back();
        natural_.push_back(first + static_cast<std::uint32_t>(r));
    }
    rankValid_ = false;
    ++dataGen_;
    TouchAllFields();
    // true keeps the cursor on the row it was on before the append.
    RebuildView(true);
    if (master_) WriteBackToMaster();
    Notify(pData);
    AfterMove(false);
}

void TClientDataSet::EmptyDataSet() {
    CheckActive();
    // Details lose their pending edits before the storage, including the change log, is dropped.
    ForEachDetail([](TClientDataSet& d) { d.DiscardEdit(); });
    ClearStorage();
    RebuildView(false);
    if (master_) WriteBackToMaster();
    Notify(pData);
    AfterMove(true);
}

// Lists rows in storage order. Rows marked Deleted are included for the change log, but dead ones
// are skipped. The original pointer points into originals_, so it is only good until originals_
// changes.
std::vector<RowRef> TClientDataSet::StorageRows() const {
    std::vector<RowRef> rows;
    rows.reserve(natural_.size());
    for (std::uint32_t id : natural_) {
        const RowMeta& m = meta_[id];
        if (m.dead) continue;
        rows.push_back(RowRef{m.kind, Row(id),
                              m.orig >= 0 ? originals_[static_cast<std::size_t>(m.orig)].data() : nullptr});
    }
    return rows;
}

// Unlike Data, this packet keeps row kinds, Deleted rows and originals. SaveToString uses it, so a
// saved file brings the change log back on load.
DataPacket TClientDataSet::FullPacket() const {
    DataPacket packet;
    packet.fields = defs_;
    packet.rows.reserve(natural_.size());
    const std::size_t nd = defs_.size();
    for (std::uint32_t id : natural_) {
        const RowMeta& m = meta_[id];
        if (m.dead) continue;
        PacketRow row;
        row.kind = m.kind;
        row.values.assign(Row(id), Row(id) + nd);
        if (m.orig >= 0) row.original = originals_[static_cast<std::size_t>(m.orig)];
        packet.rows.push_back(std::move(row));
    }
    return packet;
}

DataPacket TClientDataSet::Data() const { return CurrentRows(defs_, StorageRows()); }

DataPacket TClientDataSet::Delta() const { return DeltaRows(defs_, StorageRows()); }

// Counts Inserted, Modified and Deleted rows. A row inserted and then deleted is dead, so it
// counts as nothing.
int TClientDataSet::ChangeCount() const {
    int count = 0;
    for (std::uint32_t id : natural_)
        if (!meta_[id].dead && meta_[id].kind != RowKind::Unchanged) ++count;
    return count;
}

template <class Restore>
void TClientDataSet::Compact(Restore restore) {
    const std::int64_t current = cur_ >= 0 && !view_.empty() ? static_cast<std::int64_t>(view_[static_cast<std::size_t>(cur_)]) : -1;
    std::vector<Variant> values;
    values.reserve(values_.size());
    std::vector<std::int64_t> remap(RowCount(), -1);
    std::uint32_t kept = 0;
    for (std::uint32_t id : natural_) {
        if (!restore(id, values)) continue;
        remap[id] = kept++;
    }
    values_ = std::move(values);
    meta_.assign(kept, RowMeta{});
    originals_.clear();
    natural_.resize(kept);
    std::iota(natural_.begin(), natural_.end(), 0u);
    rankValid_ = false;
    ++dataGen_;
    TouchAllFields();
    keyCaches_.clear();
    RebuildView(false);
    if (current >= 0 && remap[static_cast<std::size_t>(current)] >= 0) {
        const std::int32_t pos = posOfRow_[static_cast<std::size_t>(remap[static_cast<std::size_t>(current)])];
        if (pos >= 0) {
            cur_ = pos;
            bof_ = eof_ = false;
        }
    }
    // The force flag reloads the details even if the cell's packet object is unchanged, because
    // the cells may have been rebuilt.
    SyncDetails(true);
    Notify(pData);
}

void TClientDataSet::MergeChangeLog() {
    CheckActive();
    if (master_) Fail("MergeChangeLog is not allowed on a nested dataset; merge the master");
    PrepareMove();
    const std::size_t nd = defs_.size();
    // Deleted rows go away and other rows keep their current values. A changed row's nested
    // packets are replaced by their current rows, so the details' logs are merged as well.
    Compact([&](std::uint32_t id, std::vector<Variant>& out) {
        const RowMeta& m = meta_[id];
        if (m.dead || m.kind == RowKind::Deleted) return false;
        const Variant* row = Row(id);
        for (std::size_t f = 0; f < nd; ++f) {
            if (m.kind != RowKind::Unchanged && row[f].IsDataSet() && row[f].GetDataSet())
                out.emplace_back(CurrentRowsOf(*row[f].GetDataSet()));
            else
                out.push_back(row[f]);
        }
        return true;
    });
}

void TClientDataSet::CancelUpdates() {
    CheckActive();
    if (master_) Fail("CancelUpdates is not allowed on a nested dataset; cancel the master");
    // The details' edits are cancelled before this dataset's own edit is cancelled.
    ForEachDetail([](TClientDataSet& d) { d.Cancel(); });
    Cancel();
    const std::size_t nd = defs_.size();
    // Inserted rows go away and Modified rows return to their originals. Delete has already moved
    // a Deleted row's original back into the row, so such a row is restored from the row itself.
    Compact([&](std::uint32_t id, std::vector<Variant>& out) {
        const RowMeta& m = meta_[id];
        if (m.dead || m.kind == RowKind::Inserted) return false;
        const Variant* src = m.orig >= 0 ? originals_[static_cast<std::size_t>(m.orig)].data() : Row(id);
        out.insert(out.end(), src, src + nd);
        return true;
    });
}

// ---------------------------------------------------------------------------
// reading and writing fields

std::int64_t TClientDataSet::ContextRow() const {
    // Identifies the row that field reads use, and it keys the calculated-field cache. readRow_ is
    // set briefly by filtering and ValueAt; -2 stands for the edit buffer and -1 for no record.
    if (readRow_ >= 0) return readRow_;
    if (Editing()) return -2;
    if (cur_ >= 0 && static_cast<std::size_t>(cur_) < view_.size()) return view_[static_cast<std::size_t>(cur_)];
    return -1;
}

// Uses the same order of precedence as ContextRow, so a cell and its calculated fields always
// describe the same record.
const Variant& TClientDataSet::Cell(int dataIndex) const {
    const auto di = static_cast<std::size_t>(dataIndex);
    if (readRow_ >= 0) return Row(static_cast<std::uint32_t>(readRow_))[di];
    if (Editing()) return editBuf_[di];
    if (cur_ >= 0 && static_cast<std::size_t>(cur_) < view_.size())
        return Row(view_[static_cast<std::size_t>(cur_)])[di];
    return kNull;
}

Variant TClientDataSet::FieldValue(const TField& field) const {
    CheckActive();
    switch (field.kind_) {
        case fkData: {
            const Variant& cell = Cell(field.dataIndex_);
            // A nested cell is read as the packet of its current rows, not the stored packet with
            // its change log.
            if (cell.IsDataSet() && cell.GetDataSet()) return Variant(CurrentRowsOf(*cell.GetDataSet()));
            return cell;
        }
        case fkCalculated: return CalcValue(field);
        case fkLookup: return LookupValue(field);
    }
    return {};
}

// Caches all calculated values of one row. The cache is reset when the row or the data, edit or
// layout generation changes. While OnCalcFields runs, reads return buffer slots directly, so the
// handler can use values it has just set. Without a handler every calculated value is Null.
const Variant& TClientDataSet::CalcValue(const TField& field) const {
    const auto slot = static_cast<std::size_t>(field.calcSlot_);
    if (inCalc_) return calcBuf_[slot];
    const std::int64_t row = ContextRow();
    if (calcRow_ != row || calcData_ != dataGen_ || calcEdit_ != editGen_ || calcLayout_ != layoutGen_) {
        calcBuf_.assign(static_cast<std::size_t>(calcCount_), Variant());
        calcRow_ = row;
        calcData_ = dataGen_;
        calcEdit_ = editGen_;
        calcLayout_ = layoutGen_;
        // -1 means there is no record, so the buffer stays all Null without calling the handler.
        if (OnCalcFields && row != -1) {
            Restorer<bool> calc(inCalc_, true);
            Restorer<TDataSetState> state(tempState_, dsCalcFields);
            try {
                OnCalcFields(const_cast<TClientDataSet&>(*this));
            } catch (...) {
                // -3 matches no ContextRow value, so the next read recomputes the values.
                calcRow_ = -3;  // computed again at the next read
                throw;
            }
        }
    }
    return calcBuf_[slot];
}

Variant TClientDataSet::LookupValue(const TField& field) const {
    TClientDataSet* target = field.lookupDataSet_;
    // An inactive or missing lookup dataset gives Null.
    if (!target || !target->Active()) return {};
    std::vector<Variant> keys;
    for (const std::string& name : SplitFieldList(field.keyFields_)) {
        Variant key = FieldValue(FieldByName(name));
        // Any Null key gives Null without searching.
        if (key.IsNull()) return {};
        keys.push_back(std::move(key));
    }
    // A case-sensitive exact search through Lookup, which reads the found row without moving the
    // target's cursor.
    return target->Lookup(field.lookupKeyFields_, keys, field.lookupResultField_);
}

void TClientDataSet::SetFieldValue(TField& field, const Variant& value) {
    CheckActive();
    // Inside OnCalcFields a write to a calculated field only fills its slot in calcBuf_.
    if (field.kind_ == fkCalculated && inCalc_) {
        calcBuf_[static_cast<std::size_t>(field.calcSlot_)] = NormalizeValue(field.Def(), value);
        return;
    }
    if (field.ReadOnly()) Fail("Field '" + field.FieldName() + "' is read-only");
    // Writes are refused while filtering or calculating, since those read stored rows rather than
    // the edit buffer.
    if (tempState_ != dsInactive) Fail("Field '" + field.FieldName() + "' cannot be changed here");
    if (!Editing()) Fail("Dataset not in edit or insert mode");
    editBuf_[static_cast<std::size_t>(field.dataIndex_)] = NormalizeValue(field.Def(), value);
    modified_ = true;
    ++editGen_;
    // A changed DataSet cell reloads its detail from the new packet.
    if (field.nested_) field.nested_->LoadFromMaster(false);
    Notify(pRecord);
}

// ---------------------------------------------------------------------------
// the view

void TClientDataSet::EnsureFilter() {
    // A blank or disabled filter has no expression. The expression is parsed once per layout
    // generation, because field names are resolved to data indexes.
    const bool blank = filterText_.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!filtered_ || blank) {
        filterExpr_.reset();
        return;
    }
    if (filterExpr_ && filterLayout_ == layoutGen_) return;
    // Only plain data fields can be named in a filter; any other name resolves to nothing.
    const FilterResolver resolve = [this](const std::string& name) -> std::optional<FilterFieldRef> {
        const TField* field = FindField(name);
        if (!field || field->kind_ != fkData || field->DataType() == FieldType::DataSet) return std::nullopt;
        return FilterFieldRef{field->dataIndex_, field->DataType()};
    };
    try {
        filterExpr_ = std::make_unique<FilterExpression>(FilterExpression::Parse(filterText_, resolve));
    } catch (const FilterError& e) {
        filterExpr_.reset();
        Fail(e.what());
    }
    filterLayout_ = layoutGen_;
}

bool TClientDataSet::Filtering() const {
    // True when filtering is on and there is either a non-empty expression or a record handler.
    return filtered_ && ((filterExpr_ && !filterExpr_->Empty()) || onFilterRecord_);
}

bool TClientDataSet::Passes(std::uint32_t id) const {
    // The expression is checked first, so the handler only sees rows the expression accepts.
    if (filterExpr_ && !filterExpr_->Empty() && !filterExpr_->Evaluate(StoredRowReader(Row(id)))) return false;
    if (onFilterRecord_) {
        // The handler reads this stored row through readRow_ under dsFilter, so edits and field
        // writes are refused inside it. Both are restored afterwards, also on exception.
        Restorer<std::int64_t> row(readRow_, static_cast<std::int64_t>(id));
        Restorer<TDataSetState> state(tempState_, dsFilter);
        if (!onFilterRecord_(const_cast<TClientDataSet&>(*this))) return false;
    }
    return true;
}

void TClientDataSet::EnsureSort() {
    // IndexFieldNames wins over IndexName and sorts every field ascending. An index sorts in
    // descending order the fields named in its descFields. With neither set, sort_ is empty and
    // the view keeps storage order. For example, fields "Date;Amount" with descFields "Amount"
    // sort Date ascending and Amount descending.
    if (sortLayout_ == layoutGen_) return;
    std::vector<SortKey> keys;
    if (!indexFieldNames_.empty()) {
        for (int f : DataFieldList(indexFieldNames_, "an index")) keys.push_back(SortKey{f, false});
    } else if (!indexName_.empty()) {
        const auto it = std::find_if(indexes_.begin(), indexes_.end(),
                                     [&](const IndexDef& d) { return SameName(d.name, indexName_); });
        // An unknown index name fails here, before sort_ is replaced.
        if (it == indexes_.end()) Fail("Index '" + indexName_ + "' not found");
        const std::vector<int> desc =
            it->descFields.empty() ? std::vector<int>{} : DataFieldList(it->descFields, "an index");
        for (int f : DataFieldList(it->fields, "an index"))
            keys.push_back(SortKey{f, std::find(desc.begin(), desc.end(), f) != desc.end()});
    }
    sort_ = std::move(keys);
    sortLayout_ = layoutGen_;
}

int TClientDataSet::CompareRows(std::uint32_t a, std::uint32_t b) const {
    // Compares by the sort keys in order; the first non-zero result decides, flipped for a
    // descending key.
    const Variant* ra = Row(a);
    const Variant* rb = Row(b);
    for (const SortKey& key : sort_) {
        const auto f = static_cast<std::size_t>(key.field);
        const int c = CompareValues(ra[f], rb[f]);
        if (c != 0) return key.desc ? -c : c;
    }
    return 0;
}

void TClientDataSet::EnsureRanks() const {
    // rank_[id] is a row's place in natural_. Rows no longer in natural_ keep -1. The ranks are
    // rebuilt after any change to the storage order or the row count.
    if (rankValid_ && rank_.size() == meta_.size()) return;
    rank_.assign(meta_.size(), -1);
    for (std::size_t i = 0; i < natural_.size(); ++i) rank_[natural_[i]] = static_cast<std::int32_t>(i);
    rankValid_ = true;
}

bool TClientDataSet::RowLess(std::uint32_t a, std::uint32_t b) const {
    // Ties are broken by storage order, so the binary search in PlaceRow agrees with the
    // stable_sort in RebuildView.
    const int c = CompareRows(a, b);
    if (c != 0) return c < 0;
    EnsureRanks();
    return rank_[a] < rank_[b];
}

void TClientDataSet::RebuildPositions() {
    // Rows outside the view map to -1, which BookmarkValid and PlaceRow rely on.
    posOfRow_.assign(meta_.size(), -1);
    for (std::size_t i = 0; i < view_.size(); ++i) posOfRow_[view_[i]] = static_cast<std::int32_t>(i);
}

// Rebuilds the view from storage. The cursor moves as follows: an empty view gets -1; with
// keepCurrent, a row still visible keeps its place; otherwise the old position is clamped to the
// new size; failing that, the cursor goes to the first row with bof_ set.
void TClientDataSet::RebuildView(bool keepCurrent) {
    EnsureFilter();
    EnsureSort();
    std::int64_t keep = -1;
    if (keepCurrent && cur_ >= 0 && static_cast<std::size_t>(cur_) < view_.size())
        keep = view_[static_cast<std::size_t>(cur_)];
    const int oldPos = cur_;
    view_.clear();
    view_.reserve(natural_.size());
    const bool filtering = Filtering();
    for (std::uint32_t id : natural_) {
        const RowMeta& m = meta_[id];
        // Deleted rows stay in storage for the change log but are left out of the view here.
        if (m.dead || m.kind == RowKind::Deleted) continue;
        if (filtering && !Passes(id)) continue;
        view_.push_back(id);
    }
    // A stable sort keeps storage order among rows with equal keys.
    if (!sort_.empty())
        std::stable_sort(view_.begin(), view_.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return CompareRows(a, b) < 0; });
    RebuildPositions();
    ++viewGen_;
    if (view_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    } else if (keep >= 0 && posOfRow_[static_cast<std::size_t>(keep)] >= 0) {
        cur_ = posOfRow_[static_cast<std::size_t>(keep)];
        bof_ = eof_ = false;
    } else if (keepCurrent && oldPos >= 0) {
        // For example, a cursor at position 7 in a view that shrank to 5 rows moves to 4.
        cur_ = std::min(oldPos, RecordCount() - 1);
        bof_ = eof_ = false;
    } else {
        cur_ = 0;
        bof_ = true;
        eof_ = false;
    }
}

// Updates the view for one row after Post instead of rebuilding it. oldPos is the row's view
// position before the change, or -1 for a new row. A row that fails the filter leaves the view,
// and a sorted row whose key changed is moved to its new place.
void TClientDataSet::PlaceRow(std::uint32_t id, bool isNew, bool keyChanged, int oldPos) {
    EnsureFilter();
    EnsureSort();
    // A new id needs a slot in posOfRow_ before it is looked up.
    posOfRow_.resize(meta_.size(), -1);
    const bool passes = !Filtering() || Passes(id);
    const auto insertSorted = [&] {
        const auto it = std::lower_bound(view_.begin(), view_.end(), id,
                                         [this](std::uint32_t a, std::uint32_t b) { return RowLess(a, b); });
        view_.insert(it, id);
    };
    bool changed = false;
    if (oldPos >= 0) {
        if (!passes) {
            view_.erase(view_.begin() + oldPos);
            changed = true;
        } else if (!sort_.empty() && keyChanged) {
            view_.erase(view_.begin() + oldPos);
            insertSorted();
            changed = true;
        }
    } else if (passes) {
        // A sorted view places the row by key. Otherwise Insert puts it before the row that was
        // current when Insert was called, and Append puts it at the end.
        if (!sort_.empty())
            insertSorted();
        else if (isNew && insertBefore_ >= 0 && posOfRow_[static_cast<std::size_t>(insertBefore_)] >= 0)
            view_.insert(view_.begin() + posOfRow_[static_cast<std::size_t>(insertBefore_)], id);
        else
            view_.push_back(id);
        changed = true;
    }
    if (changed) {
        RebuildPositions();
        ++viewGen_;
    }
    const std::int32_t pos = posOfRow_[id];
    if (view_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
        return;
    }
    // A row that left the view leaves the cursor at its old position, clamped. For example, hiding
    // row 3 of 5 puts the cursor on what was row 4.
    cur_ = pos >= 0 ? pos : std::clamp(oldPos >= 0 ? oldPos : cur_, 0, RecordCount() - 1);
    bof_ = eof_ = false;
}

void TClientDataSet::PrepareMove() {
    // Before the cursor moves, pending edits are posted or cancelled: the details' edits first,
    // then this dataset's own.
    CheckActive();
    ForEachDetail([](TClientDataSet& d) {
        if (d.Active()) d.CheckBrowseMode();
    });
    CheckBrowseMode();
}

void TClientDataSet::SetCursor(int pos) {
    // bof_ and eof_ are both set only when the view is empty.
    cur_ = pos;
    bof_ = eof_ = view_.empty();
    AfterMove(true);
}

void TClientDataSet::AfterMove(bool scrollEvent) {
    // Details follow the new current row first, then observers hear of the scroll, then
    // AfterScroll runs.
    SyncDetails(false);
    Notify(pScroll);
    if (scrollEvent && AfterScroll) AfterScroll(*this);
}

// ---------------------------------------------------------------------------
// cursor

void TClientDataSet::First() {
    PrepareMove();
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    AfterMove(true);
}

void TClientDataSet::Last() {
    PrepareMove();
    // The cursor is on the last row with eof_ set. An empty view gives -1 with both flags set.
    cur_ = RecordCount() - 1;
    eof_ = true;
    bof_ = view_.empty();
    AfterMove(true);
}

void TClientDataSet::Next() { MoveBy(1); }

void TClientDataSet::Prior() { MoveBy(-1); }

// Clamps to the view and returns how far the cursor really moved. For example, with 10 rows and
// the cursor at 8, MoveBy(5) reaches 9, returns 1 and sets eof_. Observers hear nothing if the
// cursor did not move.
int TClientDataSet::MoveBy(int distance) {
    PrepareMove();
    if (view_.empty()) {
        bof_ = eof_ = true;
        return 0;
    }
    const int target = std::clamp(cur_ + distance, 0, RecordCount() - 1);
    const int moved = target - cur_;
    if (distance > 0) {
        eof_ = moved < distance;
        bof_ = false;
    } else if (distance < 0) {
        bof_ = moved > distance;
        eof_ = false;
    }
    if (moved != 0) {
        cur_ = target;
        AfterMove(true);
    }
    return moved;
}

int TClientDataSet::RecNo() const {
    // RecNo is 1-based, and 0 while inserting or with no current row.
    if (state_ == dsInsert || cur_ < 0 || view_.empty()) return 0;
    return cur_ + 1;
}

void TClientDataSet::SetRecNo(int recNo) {
    PrepareMove();
    if (recNo < 1 || recNo > RecordCount())
        Fail("Record number " + std::to_string(recNo) + " is out of range (1.." + std::to_string(RecordCount()) + ")");
    SetCursor(recNo - 1);
}

TBookmark TClientDataSet::GetBookmark() const {
    // A bookmark is the stored row id, so it survives re-sorting and refiltering while the row
    // stays visible.
    if (cur_ < 0 || view_.empty()) return -1;
    return view_[static_cast<std::size_t>(cur_)];
}

bool TClientDataSet::BookmarkValid(TBookmark bookmark) const {
    return bookmark >= 0 && static_cast<std::size_t>(bookmark) < posOfRow_.size() &&
           posOfRow_[static_cast<std::size_t>(bookmark)] >= 0;
}

void TClientDataSet::GotoBookmark(TBookmark bookmark) {
    PrepareMove();
    if (!BookmarkValid(bookmark)) Fail("Bookmark not found");
    SetCursor(posOfRow_[static_cast<std::size_t>(bookmark)]);
}

Variant TClientDataSet::ValueAt(int recNo, const TField& field) const {
    CheckActive();
    if (&field.DataSet() != this) Fail("Field '" + field.FieldName() + "' belongs to another dataset");
    if (recNo < 1 || recNo > RecordCount())
        Fail("Record number " + std::to_string(recNo) + " is out of range (1.." + std::to_string(RecordCount()) + ")");
    // Reads another record's values without moving the cursor. The calculated-field cache is keyed
    // by ContextRow, so it recomputes for that row. readRow_ is restored even if the read throws.
    Restorer<std::int64_t> row(readRow_, static_cast<std::int64_t>(view_[static_cast<std::size_t>(recNo - 1)]));
    return FieldValue(field);
}

// ---------------------------------------------------------------------------
// editing

void TClientDataSet::BeginInsert(bool append) {
    // Pending edits are settled before the insert buffer is set up.
    PrepareMove();
    CheckMasterRecord();
    // Insert remembers the stored id of the current row so that Post can place the new row before
    // it. Append leaves -1.
    insertBefore_ = !append && cur_ >= 0 && !view_.empty() ? static_cast<std::int64_t>(view_[static_cast<std::size_t>(cur_)]) : -1;
    editBuf_.assign(defs_.size(), Variant());
    editRow_ = -1;
    state_ = dsInsert;
    modified_ = false;
    ++editGen_;
    // The details now see the insert buffer, whose DataSet cells are Null, so they load empty.
    SyncDetails(false);
    if (OnNewRecord) {
        try {
            OnNewRecord(*this);
        } catch (...) {
            // If OnNewRecord throws, the insert is abandoned and the details go back to the
            // current stored row.
            DiscardEdit();
            SyncDetails(false);
            throw;
        }
    }
    modified_ = false;  // defaults alone do not make the row worth keeping
    Notify(pData);
    AfterMove(true);
}

void TClientDataSet::Append() { BeginInsert(true); }

void TClientDataSet::Insert() { BeginInsert(false); }

void TClientDataSet::Edit() {
    CheckActive();
    // Calling Edit while already editing does nothing.
    if (Editing()) return;
    if (tempState_ != dsInactive) Fail("Cannot edit while calculating or filtering");
    // On an empty view, Edit starts an insert instead.
    if (view_.empty()) {
        Insert();
        return;
    }
    CheckMasterRecord();
    // The edit works on a copy of the row, so Cancel only has to drop the buffer.
    editRow_ = view_[static_cast<std::size_t>(cur_)];
    const Variant* row = Row(static_cast<std::uint32_t>(editRow_));
    editBuf_.assign(row, row + defs_.size());
    state_ = dsEdit;
    modified_ = false;
    ++editGen_;
    Notify(pRecord);
}

void TClientDataSet::Post() {
    CheckActive();
    if (!Editing()) return;
    // The details' edits are settled first, because posting them writes into this buffer's nested
    // cells.
    ForEachDetail([](TClientDataSet& d) {
        if (d.Active()) d.CheckBrowseMode();
    });
    if (BeforePost) BeforePost(*this);
    // BeforePost may have cancelled the edit, in which case nothing is stored.
    if (!Editing()) return;
    const std::size_t nd = defs_.size();
    // A required field fails when it is Null, or, for String and Memo fields, when its text is
    // empty. DataSet fields are not checked.
    for (std::size_t f = 0; f < nd; ++f) {
        const FieldDef& def = defs_[f];
        if (!def.required || def.type == FieldType::DataSet) continue;
        const Variant& v = editBuf_[f];
        const bool blankText = v.IsString() && v.GetString().empty() &&
                               (def.type == FieldType::String || def.type == FieldType::Memo);
        if (v.IsNull() || blankText) Fail("Field '" + def.name + "' must have a value");
    }

    std::uint32_t id;
    bool viewChanged;
    if (state_ == dsEdit) {
        id = static_cast<std::uint32_t>(editRow_);
        Variant* row = Row(id);
        bool any = false, keyChanged = false;
        for (std::size_t f = 0; f < nd; ++f) {
            // Only the fields that actually changed bump their generation, so caches built on
            // other fields stay valid.
            if (SameCell(row[f], editBuf_[f])) continue;
            any = true;
            ++fieldGen_[f];
            for (const SortKey& key : sort_)
                if (static_cast<std::size_t>(key.field) == f) keyChanged = true;
        }
        if (any) {
            RowMeta& m = meta_[id];
            // The original is kept only at the first change after a merge, so later edits keep the
            // oldest values. Inserted rows stay Inserted with no original.
            if (m.kind == RowKind::Unchanged) {
                m.orig = static_cast<std::int32_t>(originals_.size());
                originals_.emplace_back(row, row + nd);
                m.kind = RowKind::Modified;
            }
            std::move(editBuf_.begin(), editBuf_.end(), row);
            ++dataGen_;
        }
        // The position is read before DiscardEdit and PlaceRow change the view.
        const int oldPos = posOfRow_[id];
        const std::uint64_t before = viewGen_;
        DiscardEdit();
        // A Post with no changes leaves the view, the cursor and the row's kind untouched.
        if (any) PlaceRow(id, false, keyChanged, oldPos);
        viewChanged = viewGen_ != before;
    } else {
        // The new row's id is the next index after the stored rows.
        id = RowCount();
        values_.insert(values_.end(), std::make_move_iterator(editBuf_.begin()),
                       std::make_move_iterator(editBuf_.end()));
        RowMeta m;
        m.kind = RowKind::Inserted;
        meta_.push_back(m);
        if (insertBefore_ >= 0) {
            EnsureRanks();
            // The new row goes just before the remembered row in storage order. For example, with
            // natural_ [0, 1, 2] and Insert called on row 1, natural_ becomes [0, 3, 1, 2].
            natural_.insert(natural_.begin() + rank_[static_cast<std::size_t>(insertBefore_)], id);
            rankValid_ = false;
        } else {
            natural_.push_back(id);
            // Appending at the end keeps rank_ correct by pushing one entry, with no rebuild.
            if (rankValid_) rank_.push_back(static_cast<std::int32_t>(natural_.size() - 1));
        }
        // Sums standing before the append take the new row in, without a recount.
        std::vector<const TAggregate*> standing;
        // Aggregates still valid are collected before TouchAllFields invalidates them, so they can
        // be updated rather than recounted.
        if (aggregatesActive_)
            for (const auto& agg : aggregates_)
                if (agg->Active() && agg->CacheValid()) standing.push_back(agg.get());
        ++dataGen_;
        TouchAllFields();
        editBuf_.clear();
        state_ = dsBrowse;
        PlaceRow(id, true, true, -1);  // still knows where Insert was called
        DiscardEdit();
        viewChanged = true;
        for (const TAggregate* agg : standing) agg->RowAppended(id);
    }
    SyncDetails(false);
    if (master_) WriteBackToMaster();
    // Observers get a data notice if the view changed, and a record notice if only the values did.
    Notify(viewChanged ? pData : pRecord);
    if (AfterPost) AfterPost(*this);
}

void TClientDataSet::Cancel() {
    // Details cancel first. After an insert is cancelled, the cursor's row is shown again and
    // scroll handlers run.
    if (!Editing()) return;
    ForEachDetail([](TClientDataSet& d) { d.Cancel(); });
    const bool wasInsert = state_ == dsInsert;
    DiscardEdit();
    SyncDetails(false);
    Notify(wasInsert ? pData : pRecord);
    if (AfterCancel) AfterCancel(*this);
    if (wasInsert) AfterMove(true);
}

void TClientDataSet::CheckBrowseMode() {
    if (!Editing()) return;
    // A changed buffer is posted, which may fail on a required field. An unchanged one is
    // cancelled, so an insert nobody filled in is simply dropped when the cursor moves.
    if (modified_)
        Post();
    else
        Cancel();
}

void TClientDataSet::Delete() {
    CheckActive();
    // In insert state, Delete just discards the new row.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    if (view_.empty()) Fail("Cannot delete from an empty dataset");
    CheckMasterRecord();
    ForEachDetail([](TClientDataSet& d) { d.Cancel(); });
    if (BeforeDelete) BeforeDelete(*this);
    const int pos = cur_;
    const std::uint32_t id = view_[static_cast<std::size_t>(pos)];
    RowMeta& m = meta_[id];
    // A row inserted since the last merge leaves no trace: it becomes dead and leaves storage
    // order. Other rows stay stored as Deleted, for the change log and CancelUpdates.
    if (m.kind == RowKind::Inserted) {
        m.dead = true;
        natural_.erase(std::find(natural_.begin(), natural_.end(), id));
        rankValid_ = false;
    } else {
        if (m.orig >= 0) {
            // A deleted row keeps its values as of the last merge.
            std::vector<Variant>& orig = originals_[static_cast<std::size_t>(m.orig)];
            std::move(orig.begin(), orig.end(), Row(id));
            orig.clear();
            m.orig = -1;
        }
        m.kind = RowKind::Deleted;
    }
    ++dataGen_;
    TouchAllFields();
    view_.erase(view_.begin() + pos);
    RebuildPositions();
    ++viewGen_;
    // The cursor stays at the same position, which now holds the next row, or moves to the last
    // row if the last one was deleted.
    cur_ = view_.empty() ? -1 : std::min(pos, RecordCount() - 1);
    bof_ = eof_ = view_.empty();
    if (master_) WriteBackToMaster();
    Notify(pData);
    if (AfterDelete) AfterDelete(*this);
    AfterMove(true);
}

// ---------------------------------------------------------------------------
// filter, indexes

void TClientDataSet::SetFilter(const std::string& text) {
    // While the dataset is closed or the filter is off, the text is only stored and parsed when
    // first needed. On an open, filtered dataset a text that fails to parse restores the old text
    // before the error is raised again.
    if (text == filterText_) return;
    if (!Active() || !filtered_) {
        filterText_ = text;
        filterExpr_.reset();
        return;
    }
    PrepareMove();
    const std::string old = filterText_;
    filterText_ = text;
    filterExpr_.reset();
    try {
        EnsureFilter();
    } catch (...) {
        filterText_ = old;
        filterExpr_.reset();
        throw;
    }
    RebuildView(false);
    Notify(pData);
    AfterMove(true);
}

void TClientDataSet::SetFiltered(bool filtered) {
    // If turning the filter on fails to parse the stored text, filtered_ is set back before the
    // error is raised again.
    if (filtered == filtered_) return;
    if (!Active()) {
        filtered_ = filtered;
        return;
    }
    PrepareMove();
    filtered_ = filtered;
    try {
        EnsureFilter();
    } catch (...) {
        filtered_ = !filtered;
        filterExpr_.reset();
        throw;
    }
    RebuildView(false);
    Notify(pData);
    AfterMove(true);
}

void TClientDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
    // The handler is stored in every case, but the view is rebuilt only when the dataset is open
    // and filtered.
    onFilterRecord_ = std::move(handler);
    if (!Active() || !filtered_) return;
    PrepareMove();
    RebuildView(false);
    Notify(pData);
    AfterMove(true);
}

void TClientDataSet::AddIndex(const std::string& name, const std::string& fields, const std::string& descFields) {
    // Index names are unique case-insensitively. Field names are checked now only when the dataset
    // is open; otherwise EnsureSort checks them.
    if (name.empty()) Fail("An index needs a name");
    for (const IndexDef& d : indexes_)
        if (SameName(d.name, name)) Fail("Duplicate index name '" + name + "'");
    if (Active()) {
        DataFieldList(fields, "an index");  // unknown names fail now
        if (!descFields.empty()) DataFieldList(descFields, "an index");
    }
    indexes_.push_back(IndexDef{name, fields, descFields});
}

void TClientDataSet::DeleteIndex(const std::string& name) {
    const auto it =
        std::find_if(indexes_.begin(), indexes_.end(), [&](const IndexDef& d) { return SameName(d.name, name); });
    if (it == indexes_.end()) Fail("Index '" + name + "' not found");
    indexes_.erase(it);
    // Deleting the index in use returns the view to storage order.
    if (SameName(indexName_, name)) SetIndexName({});
}

void TClientDataSet::SetIndexName(const std::string& name) { ChangeIndex(name, {}); }

void TClientDataSet::SetIndexFieldNames(const std::string& fields) {
    // A list that splits into no names counts as no index fields.
    ChangeIndex({}, SplitFieldList(fields).empty() ? std::string() : fields);
}

// Setting one of index name or index fields clears the other. The sort stamp is reset so that
// EnsureSort reads the new names. A bad name restores the previous ones before the error is raised
// again.
void TClientDataSet::ChangeIndex(const std::string& name, const std::string& fields) {
    if (Active()) PrepareMove();
    const std::string oldName = indexName_, oldFields = indexFieldNames_;
    indexName_ = name;
    indexFieldNames_ = fields;
    sortLayout_ = 0;
    if (!Active()) return;
    try {
        EnsureSort();
    } catch (...) {
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        sortLayout_ = 0;
        throw;
    }
    // true keeps the cursor on the same row after re-sorting.
    RebuildView(true);
    Notify(pData);
}

// ---------------------------------------------------------------------------
// search

bool TClientDataSet::PrepareKeys(const std::vector<int>& fields, const std::vector<Variant>& in,
                                 std::vector<Variant>& out) const {
    // Converts the key values to the searched fields' types. If NormalizeValue rejects a value
    // with DataSetError, the function returns false and FindRow gives -1 without scanning.
    out.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& def = defs_[static_cast<std::size_t>(fields[i])];
        const Variant& v = in[i];
        if (v.IsNull()) {
            out.emplace_back();
        } else if (def.type == FieldType::String || def.type == FieldType::Memo) {
            out.emplace_back(v.IsString() ? v : Variant(VariantToText(v)));  // never cut to the field size
        } else {
            try {
                out.push_back(NormalizeValue(def, v));
            } catch (const DataSetError&) {
                return false;  // a value no row of this field can hold
            }
        }
    }
    return true;
}

bool TClientDataSet::RowMatches(std::uint32_t id, const std::vector<int>& fields, const std::vector<Variant>& keys,
                                TLocateOptions options) const {
    const Variant* row = Row(id);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Variant& cell = row[fields[i]];
        const Variant& key = keys[i];
        // Null matches only Null.
        if (cell.IsNull() || key.IsNull()) {
            if (cell.IsNull() != key.IsNull()) return false;
            continue;
        }
        // The case and partial options affect only text cells; other values must compare equal by
        // CompareValues.
        if (cell.IsString() && key.IsString()) {
            if (!TextMatches(cell.GetString(), key.GetString(), options & loCaseInsensitive, options & loPartialKey))
                return false;
        } else if (CompareValues(cell, key) != 0) {
            return false;
        }
    }
    return true;
}

std::uint64_t TClientDataSet::RowKeyHash(std::uint32_t id, const std::vector<int>& fields, bool caseIns) const {
    const Variant* row = Row(id);
    std::uint64_t h = 0;
    // Hashes the row's values in the order of fields, as FindRow does for the keys.
    for (int f : fields) h = Combine(h, ValueHash(row[f], caseIns));
    return h;
}

// Builds a hash table over view positions: heads[bucket] holds the first position and chain[p] the
// next position in the same bucket. The table stays valid while viewGen_ and the generations of
// the key fields are unchanged. The bucket count is a power of two, at least twice the row count
// and at least 16; 100 rows give 256 buckets.
const TClientDataSet::KeyCache& TClientDataSet::KeyCacheFor(const std::vector<int>& fields, bool caseIns) const {
    KeyCache* cache = nullptr;
    for (KeyCache& kc : keyCaches_)
        if (kc.fields == fields && kc.caseIns == caseIns) cache = &kc;
    if (cache) {
        bool valid = cache->viewGen == viewGen_;
        for (std::size_t i = 0; valid && i < fields.size(); ++i)
            valid = cache->fieldGens[i] == fieldGen_[static_cast<std::size_t>(fields[i])];
        if (valid) return *cache;
    } else {
        if (keyCaches_.size() >= kMaxKeyCaches) keyCaches_.erase(keyCaches_.begin());
        keyCaches_.emplace_back();
        cache = &keyCaches_.back();
        cache->fields = fields;
        cache->caseIns = caseIns;
    }
    const std::size_t n = view_.size();
    std::size_t cap = 16;
    while (cap < 2 * n) cap <<= 1;
    cache->heads.assign(cap, -1);
    cache->chain.assign(n, -1);
    // Filled backwards so that each chain runs in view order.
    for (std::size_t p = n; p-- > 0;) {
        const std::size_t h = RowKeyHash(view_[p], fields, caseIns) & (cap - 1);
        cache->chain[p] = cache->heads[h];
        cache->heads[h] = static_cast<std::int32_t>(p);
    }
    cache->viewGen = viewGen_;
    cache->fieldGens.clear();
    for (int f : fields) cache->fieldGens.push_back(fieldGen_[static_cast<std::size_t>(f)]);
    return *cache;
}

// The hash path is used only for exact keys on views of kHashThreshold rows or more, because a
// prefix has no single hash. RowMatches filters out collisions. Chains run in view order, so both
// paths return the first matching view position.
int TClientDataSet::FindRow(const std::vector<int>& fields, const std::vector<Variant>& keys,
                            TLocateOptions options) const {
    std::vector<Variant> prepared;
    if (!PrepareKeys(fields, keys, prepared)) return -1;
    if (!(options & loPartialKey) && view_.size() >= kHashThreshold) {
        const bool caseIns = options & loCaseInsensitive;
        const KeyCache& cache = KeyCacheFor(fields, caseIns);
        std::uint64_t h = 0;
        for (const Variant& key : prepared) h = Combine(h, ValueHash(key, caseIns));
        for (std::int32_t p = cache.heads[h & (cache.heads.size() - 1)]; p >= 0;
             p = cache.chain[static_cast<std::size_t>(p)])
            if (RowMatches(view_[static_cast<std::size_t>(p)], fields, prepared, options)) return p;
        return -1;
    }
    for (std::size_t p = 0; p < view_.size(); ++p)
        if (RowMatches(view_[p], fields, prepared, options)) return static_cast<int>(p);
    return -1;
}

std::vector<int> TClientDataSet::SearchFields(const std::string& keyFields, std::size_t valueCount) const {
    std::vector<int> fields = DataFieldList(keyFields, "a search");
    // The number of key values must equal the number of named fields, for example two values for
    // "A;B".
    if (fields.size() != valueCount)
        Fail("Search on '" + keyFields + "' needs " + std::to_string(fields.size()) + " values, got " +
             std::to_string(valueCount));
    return fields;
}

bool TClientDataSet::Locate(const std::string& keyFields, const Variant& keyValue, TLocateOptions options) {
    return Locate(keyFields, std::vector<Variant>{keyValue}, options);
}

bool TClientDataSet::Locate(const std::string& keyFields, const std::vector<Variant>& keyValues,
                            TLocateOptions options) {
    CheckActive();
    const std::vector<int> fields = SearchFields(keyFields, keyValues.size());
    // A bad field list fails before pending edits are posted. If no row matches, the cursor stays
    // where it was.
    PrepareMove();
    const int pos = FindRow(fields, keyValues, options);
    if (pos < 0) return false;
    SetCursor(pos);
    return true;
}

Variant TClientDataSet::Lookup(const std::string& keyFields, const std::vector<Variant>& keyValues,
                               const std::string& resultField) const {
    // Lookup does not settle pending edits or move the cursor. It searches stored rows
    // case-sensitively and reads the result through ValueAt, so a calculated result field is
    // computed for the found row.
    CheckActive();
    const std::vector<int> fields = SearchFields(keyFields, keyValues.size());
    const TField& result = FieldByName(resultField);
    const int pos = FindRow(fields, keyValues, 0);
    if (pos < 0) return {};
    return ValueAt(pos + 1, result);
}

// ---------------------------------------------------------------------------
// aggregates

TAggregate& TClientDataSet::AddAggregate(const std::string& name, const std::string& expression, bool active) {
    // The expression is only parsed when Value is first asked for.
    if (FindAggregate(name)) Fail("Duplicate aggregate name '" + name + "'");
    aggregates_.emplace_back(new TAggregate(*this, name, expression, active));
    return *aggregates_.back();
}

TAggregate* TClientDataSet::FindAggregate(const std::string& name) const {
    for (const auto& agg : aggregates_)
        if (SameName(agg->AggregateName(), name)) return agg.get();
    return nullptr;
}

TAggregate& TClientDataSet::AggregateByName(const std::string& name) const {
    TAggregate* agg = FindAggregate(name);
    if (!agg) Fail("Aggregate '" + name + "' not found");
    return *agg;
}

TAggregate::TAggregate(TClientDataSet& ds, std::string name, std::string expression, bool active)
    : ds_(&ds), name_(std::move(name)), expression_(std::move(expression)), active_(active) {}

// Accepts FUNC ( * ) for COUNT only, or FUNC ( operand [op operand] ), where op is * + - or /. An
// operand is a number or a data field name, with brackets around names that hold spaces. For
// example, "SUM(Qty * Price)" gives Sum, Qty, '*', Price. The expression is parsed again when the
// layout changes, since field indexes may move.
void TAggregate::Parse() const {
    if (parsed_ && parsedLayout_ == ds_->layoutGen_) return;
    const std::string& e = expression_;
    std::size_t i = 0;
    const auto fail = [&]() { ds_->Fail("Invalid aggregate expression '" + e + "' of '" + name_ + "'"); };
    const auto skip = [&] {
        while (i < e.size() && (e[i] == ' ' || e[i] == '\t')) ++i;
    };
    const auto accept = [&](char c) {
        skip();
        if (i < e.size() && e[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    const auto word = [&]() {
        skip();
        std::string w;
        if (i < e.size() && e[i] == '[') {
            const std::size_t close = e.find(']', i);
            if (close == std::string::npos) fail();
            w = e.substr(i + 1, close - i - 1);
            i = close + 1;
            return w;
        }
        while (i < e.size() && (std::isalnum(static_cast<unsigned char>(e[i])) || e[i] == '_' || e[i] == '.')) w += e[i++];
        return w;
    };
    const auto operand = [&]() {
        Operand op;
        const std::string w = word();
        if (w.empty()) fail();
        // A word starting with a digit or a dot is read as a whole number if possible, otherwise
        // as a float.
        if (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '.') {
            std::int64_t whole = 0;
            double number = 0;
            if (TextToInt(w, whole))
                op.constant = Variant(whole);
            else if (TextToFloat(w, number))
                op.constant = Variant(number);
            else
                fail();
        } else {
            op.field = ds_->DataFieldIndex(w, "an aggregate");
        }
        return op;
    };
    const std::string func = UpperName(word());
    if (func == "SUM") func_ = Func::Sum;
    else if (func == "COUNT") func_ = Func::Count;
    else if (func == "MIN") func_ = Func::Min;
    else if (func == "MAX") func_ = Func::Max;
    else if (func == "AVG") func_ = Func::Avg;
    else fail();
    if (!accept('(')) fail();
    countStar_ = false;
    op_ = 0;
    right_ = Operand{};
    if (func_ == Func::Count && accept('*')) {
        countStar_ = true;
    } else {
        left_ = operand();
        skip();
        if (i < e.size() && (e[i] == '*' || e[i] == '+' || e[i] == '-' || e[i] == '/')) {
            op_ = e[i++];
            right_ = operand();
        }
    }
    if (!accept(')')) fail();
    skip();
    // Anything left after the closing parenthesis fails the parse.
    if (i != e.size()) fail();
    parsed_ = true;
    parsedLayout_ = ds_->layoutGen_;
}

// The cached value holds while the view, the layout and both operand fields' generations match the
// stamp. A constant operand stamps 0.
bool TAggregate::CacheValid() const {
    if (!parsed_ || parsedLayout_ != ds_->layoutGen_) return false;
    const auto gen = [this](const Operand& op) {
        return op.field >= 0 ? ds_->fieldGen_[static_cast<std::size_t>(op.field)] : 0;
    };
    return cacheView_ == ds_->viewGen_ && cacheLayout_ == ds_->layoutGen_ && cacheLeft_ == gen(left_) &&
           cacheRight_ == gen(right_);
}

void TAggregate::StampCache() const {
    const auto gen = [this](const Operand& op) {
        return op.field >= 0 ? ds_->fieldGen_[static_cast<std::size_t>(op.field)] : 0;
    };
    cacheView_ = ds_->viewGen_;
    cacheLayout_ = ds_->layoutGen_;
    cacheLeft_ = gen(left_);
    cacheRight_ = gen(right_);
}

// Updates the cache after Post appended row id, so an unchanged total needs no recount. A row the
// filter hides only restamps. Integer sums and counts are added exactly. A float sum is added only
// when the row landed last in the view. Min, Max and Avg return unstamped, so the next Value
// recounts.
void TAggregate::RowAppended(std::uint32_t id) const {
    const std::int32_t pos = ds_->posOfRow_[id];
    if (pos >= 0) {
        const bool last = pos + 1 == ds_->RecordCount();
        if (countStar_) {
            cache_ = Variant(cache_.IsNull() ? 1 : cache_.GetInt() + 1);
        } else {
            const Variant v = Eval(ds_->Row(id));
            if (func_ == Func::Count) {
                if (!v.IsNull()) cache_ = Variant(cache_.GetInt() + 1);
            } else if (func_ != Func::Sum) {
                return;  // recounted when asked
            } else if (!v.IsNull()) {
                if (!v.IsNumber()) return;
                if (cache_.IsNull())
                    cache_ = v.IsInt() ? v : Variant(v.AsNumber());
                else if (cache_.IsInt() && v.IsInt())
                    cache_ = Variant(cache_.GetInt() + v.GetInt());
                else if (last)
                    cache_ = Variant(cache_.AsNumber() + v.AsNumber());
                else
                    return;  // a float sum in another order could differ from a recount
            }
        }
    }
    StampCache();
}

// Null on either side gives Null. Integer *, + and - stay integers, while / works in floating
// point: 7/2 gives 3.5, and any division by zero gives Null.
Variant TAggregate::Eval(const Variant* row) const {
    const auto read = [&](const Operand& op) -> Variant { return op.field >= 0 ? row[op.field] : op.constant; };
    Variant a = read(left_);
    if (op_ == 0 || a.IsNull()) return a;
    const Variant b = read(right_);
    if (b.IsNull()) return {};
    if (!a.IsNumber() || !b.IsNumber()) ds_->Fail("Aggregate '" + name_ + "' needs numeric fields");
    if (a.IsInt() && b.IsInt() && op_ != '/') {
        const std::int64_t x = a.GetInt(), y = b.GetInt();
        return Variant(op_ == '*' ? x * y : (op_ == '+' ? x + y : x - y));
    }
    const double x = a.AsNumber(), y = b.AsNumber();
    switch (op_) {
        case '*': return Variant(x * y);
        case '+': return Variant(x + y);
        case '-': return Variant(x - y);
        default: return y == 0 ? Variant() : Variant(x / y);
    }
}

// Sums stay integers until the first float value, which carries the integer sum so far into dsum.
// For 1, 2, 2.5 the result is 3 + 2.5 = 5.5 as a float. Avg is a float. COUNT(*) counts every view
// row, other counts count non-Null values. On no values, Count gives 0 and the others give Null.
Variant TAggregate::Value() const {
    if (!active_ || !ds_->aggregatesActive_ || !ds_->Active()) return {};
    Parse();
    if (CacheValid()) return cache_;
    const auto eval = [this](const Variant* row) { return Eval(row); };
    std::int64_t count = 0, isum = 0;
    double dsum = 0;
    bool anyFloat = false;
    Variant best;
    for (std::uint32_t id : ds_->view_) {
        if (countStar_) {
            ++count;
            continue;
        }
        const Variant v = eval(ds_->Row(id));
        if (v.IsNull()) continue;
        ++count;
        switch (func_) {
            case Func::Sum:
            case Func::Avg:
                if (!v.IsNumber()) ds_->Fail("Aggregate '" + name_ + "' needs numeric fields");
                if (v.IsInt() && !anyFloat) {
                    isum += v.GetInt();
                } else {
                    if (!anyFloat) dsum = static_cast<double>(isum);
                    anyFloat = true;
                    dsum += v.AsNumber();
                }
                break;
            case Func::Min:
                if (best.IsNull() || CompareValues(v, best) < 0) best = v;
                break;
            case Func::Max:
                if (best.IsNull() || CompareValues(v, best) > 0) best = v;
                break;
            case Func::Count: break;
        }
    }
    switch (func_) {
        case Func::Count: cache_ = Variant(count); break;
        case Func::Sum: cache_ = count == 0 ? Variant() : (anyFloat ? Variant(dsum) : Variant(isum)); break;
        case Func::Avg:
            cache_ = count == 0 ? Variant()
                                : Variant((anyFloat ? dsum : static_cast<double>(isum)) / static_cast<double>(count));
            break;
        default: cache_ = best; break;
    }
    StampCache();
    return cache_;
}

// ---------------------------------------------------------------------------
// notification

void TClientDataSet::Notify(unsigned what) {
    // While controls are disabled the notice bits accumulate. Otherwise each observer gets one
    // callback for the strongest bit, in the order layout, data, record, scroll. Iterating a copy
    // lets an observer add or remove observers inside its callback.
    if (disableCount_ > 0) {
        pending_ |= what;
        return;
    }
    const std::vector<IDataSetObserver*> observers = observers_;
    for (IDataSetObserver* o : observers) {
        if (what & pLayout)
            o->LayoutChanged(*this);
        else if (what & pData)
            o->DataChanged(*this);
        else if (what & pRecord)
            o->RecordChanged(*this, RecNo());
        else if (what & pScroll)
            o->Scrolled(*this, RecNo());
    }
}

// Calls nest. Only the last EnableControls sends anything, and then one notice for all that was
// held back. Held record changes are reported as a data change, since which records changed is not
// kept.
void TClientDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0 || pending_ == 0) return;
    const unsigned held = pending_;
    pending_ = 0;
    if (held & pLayout)
        Notify(pLayout);
    else if (held & (pData | pRecord))
        Notify(pData);
    else
        Notify(pScroll);
}

void TClientDataSet::AddObserver(IDataSetObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TClientDataSet::RemoveObserver(IDataSetObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// ---------------------------------------------------------------------------
// files

std::string TClientDataSet::SaveToString() {
    // Pending edits are settled first, so the saved text includes them along with the change log.
    CheckActive();
    PrepareMove();
    return DataSetFileText(FullPacket());
}

// Row kinds and originals are kept, so a file saved with SaveToString restores its change log.
void TClientDataSet::LoadFromString(const std::string& text) {
    if (master_) Fail("A nested dataset is loaded with its master");
    const DataPacket packet = DataSetFileRead(text);
    LoadPacket(packet, true, false);
    Opened();
}

void TClientDataSet::SaveToFile(const std::string& fileName) {
    const std::string text = SaveToString();
    // A dataset on file holds orders and customers: the owner's only, also
    // when an older file of another mode is overwritten.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) Fail("Cannot create file '" + fileName + "'");
    // The mode given to open applies only to a newly created file, so an existing file is set to
    // owner read and write here.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried, and partial writes continue from where they
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // A failing close also counts as a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) Fail("Cannot write file '" + fileName + "'");
}

void TClientDataSet::LoadFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) Fail("Cannot open file '" + fileName + "'");
    std::ostringstream text;
    text << in.rdbuf();
    try {
        // A load error is raised again with the file name in front of its message.
        LoadFromString(text.str());
    } catch (const DataSetError& e) {
        Fail("File '" + fileName + "': " + e.what());
    }
}

// ---------------------------------------------------------------------------
// nesting

void TClientDataSet::ForEachDetail(const std::function<void(TClientDataSet&)>& fn) {
    // Only data-field slots are visited, since only data fields carry nested details.
    for (std::size_t i = 0; i < defs_.size() && i < fields_.size(); ++i)
        if (fields_[i]->nested_) fn(*fields_[i]->nested_);
}

void TClientDataSet::SyncDetails(bool force) {
    ForEachDetail([force](TClientDataSet& d) { d.LoadFromMaster(force); });
}

// A detail holds a copy of the master's current cell packet. synced_ remembers which packet is
// loaded, so an unchanged cell skips the reload unless force is set, and the detail's cursor stays
// put. A closed master closes the detail, and a cell with no packet loads an empty one with the
// detail's own fields.
void TClientDataSet::LoadFromMaster(bool force) {
    TClientDataSet& master = *master_;
    if (!master.Active()) {
        Close();
        return;
    }
    const Variant& cell = master.Cell(masterField_->dataIndex_);
    std::shared_ptr<DataPacket> packet = cell.IsDataSet() ? cell.GetDataSet() : nullptr;
    if (!force && Active() && packet == synced_) return;
    const bool wasActive = Active();
    DiscardEdit();
    synced_ = packet;
    if (packet) {
        LoadPacket(*packet, true, true);
    } else {
        DataPacket empty;
        empty.fields = defs_;
        LoadPacket(empty, true, true);
    }
    Notify(wasActive ? pData : pLayout);
    AfterMove(true);
}

void TClientDataSet::WriteBackToMaster() {
    // A new packet object each time lets SameCell in the master see the change. Setting synced_
    // first means the master's current cell now equals what this detail holds, so LoadFromMaster
    // keeps the detail as it is.
    auto packet = std::make_shared<DataPacket>(FullPacket());
    synced_ = packet;
    master_->SetNestedCell(*masterField_, std::move(packet));
}

// If the master is editing, the packet goes into its edit buffer and marks it modified. Otherwise
// it is stored in the current row, which is logged as Modified first. The write-back continues up
// any chain of nested masters. With no current row, an empty packet is ignored and a non-empty one
// fails.
void TClientDataSet::SetNestedCell(TField& field, std::shared_ptr<DataPacket> packet) {
    const auto di = static_cast<std::size_t>(field.dataIndex_);
    if (Editing()) {
        editBuf_[di] = Variant(std::move(packet));
        modified_ = true;
        ++editGen_;
        Notify(pRecord);
        return;
    }
    if (cur_ < 0 || view_.empty()) {
        if (packet->rows.empty()) return;
        Fail("Cannot change detail rows without a master record");
    }
    const std::uint32_t id = view_[static_cast<std::size_t>(cur_)];
    RowMeta& m = meta_[id];
    if (m.kind == RowKind::Unchanged) {
        m.orig = static_cast<std::int32_t>(originals_.size());
        originals_.emplace_back(Row(id), Row(id) + defs_.size());
        m.kind = RowKind::Modified;
    }
    Row(id)[di] = Variant(std::move(packet));
    ++fieldGen_[di];
    ++dataGen_;
    Notify(pRecord);
    if (master_) WriteBackToMaster();
}

}  // namespace qor::platform
