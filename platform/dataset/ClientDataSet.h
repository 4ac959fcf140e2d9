#pragma once
// In-memory client dataset: typed fields, a cursor over a filtered and sorted
// view, editing with a change log, nested detail datasets, calculated and
// lookup fields, indexes, aggregates, events and change notification.
//
// Rows live in one contiguous value array; the view (filter and index
// applied) is a vector of row ids. Deleted rows stay in storage, flagged, until
// the change log is merged or cancelled.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DataPacket.h"
#include "DataSetError.h"
#include "Field.h"
#include "Variant.h"

namespace qor::platform {

class FilterExpression;
struct RowRef;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter };

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

// A row id; valid until the change log is merged or cancelled.
using TBookmark = std::int64_t;

// What a view (a grid model) hears from a dataset. While controls are
// disabled nothing is sent; the last EnableControls sends the one call that
// covers what happened: LayoutChanged, else DataChanged, else Scrolled.
class IDataSetObserver {
public:
    virtual ~IDataSetObserver() = default;
    virtual void DataChanged(TClientDataSet&) {}          // rows added, removed, reordered or reloaded
    virtual void RecordChanged(TClientDataSet&, int) {}   // values of the row at this RecNo (0: row being inserted)
    virtual void Scrolled(TClientDataSet&, int) {}        // the cursor moved to this RecNo
    virtual void LayoutChanged(TClientDataSet&) {}        // opened, closed, fields added
};

class TAggregate {
public:
    const std::string& AggregateName() const { return name_; }
    const std::string& Expression() const { return expression_; }
    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    // Null while inactive (this aggregate or the dataset's AggregatesActive) or
    // when no row has a value; COUNT gives 0 then.
    Variant Value() const;

private:
    friend class TClientDataSet;
    enum class Func { Sum, Count, Min, Max, Avg };
    struct Operand {
        int field = -1;  // data field, or -1 for the constant
        Variant constant;
    };
    TAggregate(TClientDataSet& ds, std::string name, std::string expression, bool active);
    void Parse() const;
    Variant Eval(const Variant* row) const;
    // The cached value still stands: same layout, same view, and the
    // operands' fields unchanged.
    bool CacheValid() const;
    void StampCache() const;
    // Brings a valid cache up to date with one row just appended, where the
    // sum stays what a recount gives (whole numbers, or the view's last row);
    // otherwise the next Value recounts.
    void RowAppended(std::uint32_t id) const;

    TClientDataSet* ds_;
    std::string name_, expression_;
    bool active_;
    mutable bool parsed_ = false;
    mutable std::uint64_t parsedLayout_ = 0;
    mutable Func func_ = Func::Sum;
    mutable bool countStar_ = false;
    mutable Operand left_, right_;
    mutable char op_ = 0;
    mutable std::uint64_t cacheView_ = ~0ull, cacheLayout_ = ~0ull, cacheLeft_ = 0, cacheRight_ = 0;
    mutable Variant cache_;
};

class TClientDataSet {
public:
    using TDataSetNotifyEvent = std::function<void(TClientDataSet&)>;
    using TFilterRecordEvent = std::function<bool(TClientDataSet&)>;

    TClientDataSet();
    explicit TClientDataSet(std::string name);
    virtual ~TClientDataSet();
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    // Used in error messages ("cdsSeat: Field 'X' not found").
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // --- structure ---------------------------------------------------------
    // Data fields declared before CreateDataSet; changes to the list take
    // effect at CreateDataSet.
    std::vector<FieldDef>& FieldDefs() { return defs_; }
    TField& AddField(const std::string& name, FieldType type, int size = 0, bool required = false);
    TField& AddField(const FieldDef& def);
    // Calculated and lookup fields may be added at any time.
    TField& AddCalcField(const std::string& name, FieldType type, int size = 0);
    TField& AddLookupField(const std::string& name, FieldType type, int size, TClientDataSet& lookupDataSet,
                           const std::string& keyFields, const std::string& lookupKeyFields,
                           const std::string& lookupResultField);
    void CreateDataSet();
    void Close();
    bool Active() const { return state_ != dsInactive; }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int index) const;
    TField& FieldByName(const std::string& name) const;  // raises naming the field
    TField* FindField(const std::string& name) const;

    // --- data packets ------------------------------------------------------
    // The current rows (deleted rows left out, no change kinds), in storage order.
    DataPacket Data() const;
    // Opens the dataset with the packet's fields and rows, as read: change
    // kinds of the packet are not taken over and the change log starts empty.
    void SetData(const DataPacket& packet);
    // The same, taking the packet over: its values move instead of being copied.
    void SetData(DataPacket&& packet);
    // Appends the packet's rows as read; fields are matched by name.
    void AppendData(const DataPacket& packet);
    void EmptyDataSet();

    // --- change log --------------------------------------------------------
    int ChangeCount() const;
    DataPacket Delta() const;
    void MergeChangeLog();
    void CancelUpdates();

    // --- cursor ------------------------------------------------------------
    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const;
    void SetRecNo(int recNo);
    int RecordCount() const { return static_cast<int>(view_.size()); }
    bool IsEmpty() const { return view_.empty(); }
    // Searches the current view; "A;B" with one value per field.
    bool Locate(const std::string& keyFields, const Variant& keyValue, TLocateOptions options = 0);
    bool Locate(const std::string& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options = 0);
    // The result field of the first matching row, without moving the cursor.
    Variant Lookup(const std::string& keyFields, const std::vector<Variant>& keyValues,
                   const std::string& resultField) const;
    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark bookmark) const;
    void GotoBookmark(TBookmark bookmark);
    // A field's value in the row at a view position, without moving the cursor.
    Variant ValueAt(int recNo, const TField& field) const;

    // --- editing -----------------------------------------------------------
    TDataSetState State() const { return tempState_ != dsInactive ? tempState_ : state_; }
    bool Modified() const { return modified_; }
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified edit, cancels an untouched one.
    void CheckBrowseMode();

    // --- filter ------------------------------------------------------------
    const std::string& Filter() const { return filterText_; }
    void SetFilter(const std::string& text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    // Applied together with the filter text while Filtered.
    void SetOnFilterRecord(TFilterRecordEvent handler);

    // --- indexes -----------------------------------------------------------
    void AddIndex(const std::string& name, const std::string& fields, const std::string& descFields = {});
    void DeleteIndex(const std::string& name);
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(const std::string& name);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const std::string& fields);

    // --- aggregates --------------------------------------------------------
    // SUM, COUNT, MIN, MAX, AVG over a field, COUNT(*), or over two operands
    // joined by * + - / ("SUM(TICKETPRICE*SEATAMOUNT)"); over the current view.
    TAggregate& AddAggregate(const std::string& name, const std::string& expression, bool active = true);
    TAggregate* FindAggregate(const std::string& name) const;
    TAggregate& AggregateByName(const std::string& name) const;
    bool AggregatesActive() const { return aggregatesActive_; }
    void SetAggregatesActive(bool active) { aggregatesActive_ = active; }

    // --- events ------------------------------------------------------------
    TDataSetNotifyEvent BeforePost, AfterPost, AfterScroll, OnCalcFields, OnNewRecord, AfterOpen,
        BeforeDelete, AfterDelete, AfterCancel;

    // --- views -------------------------------------------------------------
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    void AddObserver(IDataSetObserver* observer);
    void RemoveObserver(IDataSetObserver* observer);

    // --- files -------------------------------------------------------------
    // Our own JSON format: fields, rows, nested rows and the change log. The
    // file is written owner-only (0600).
    void SaveToFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName);
    std::string SaveToString();
    void LoadFromString(const std::string& text);

    // --- nesting -----------------------------------------------------------
    TClientDataSet* Master() const { return master_; }
    TField* DataSetField() const { return masterField_; }

private:
    friend class TField;
    friend class TAggregate;

    struct RowMeta {
        RowKind kind = RowKind::Unchanged;
        bool dead = false;      // inserted and deleted again: in no packet
        std::int32_t orig = -1;  // slot in originals_ (Modified rows)
    };
    struct IndexDef {
        std::string name, fields, descFields;
    };
    struct SortKey {
        int field;
        bool desc;
    };
    struct KeyCache {
        std::vector<int> fields;
        bool caseIns = false;
        std::uint64_t viewGen = 0;
        std::vector<std::uint64_t> fieldGens;
        std::vector<std::int32_t> heads, chain;
    };
    enum Pending : unsigned { pScroll = 1, pRecord = 2, pData = 4, pLayout = 8 };

    // errors and checks
    [[noreturn]] void Fail(const std::string& message) const;
    void CheckActive() const;
    void CheckMasterRecord() const;
    bool Editing() const { return state_ == dsEdit || state_ == dsInsert; }

    // layout
    TField& NewField(FieldDef def, TFieldKind kind);
    void SyncFieldsFromDefs();
    void CheckDefs(const std::vector<FieldDef>& defs) const;
    void RenumberFields();
    int DataFieldIndex(const std::string& name, const char* use) const;
    std::vector<int> DataFieldList(const std::string& list, const char* use) const;

    // storage
    std::uint32_t RowCount() const { return static_cast<std::uint32_t>(meta_.size()); }
    const Variant* Row(std::uint32_t id) const { return values_.data() + static_cast<std::size_t>(id) * defs_.size(); }
    Variant* Row(std::uint32_t id) { return values_.data() + static_cast<std::size_t>(id) * defs_.size(); }
    void ClearStorage();
    // `consume`: the packet is the caller's to give up; its rows are moved from.
    void LoadPacket(const DataPacket& packet, bool keepKinds, bool normalized, bool consume = false);
    std::vector<RowRef> StorageRows() const;
    DataPacket FullPacket() const;
    template <class Restore>
    void Compact(Restore restore);
    void TouchAllFields();
    void Opened();
    void BeginInsert(bool append);
    void DiscardEdit();

    // reading
    const Variant& Cell(int dataIndex) const;
    Variant FieldValue(const TField& field) const;
    const Variant& CalcValue(const TField& field) const;
    Variant LookupValue(const TField& field) const;
    void SetFieldValue(TField& field, const Variant& value);
    std::int64_t ContextRow() const;

    // view
    void EnsureFilter();
    void EnsureSort();
    void ChangeIndex(const std::string& name, const std::string& fields);
    bool Passes(std::uint32_t id) const;
    bool Filtering() const;
    int CompareRows(std::uint32_t a, std::uint32_t b) const;
    bool RowLess(std::uint32_t a, std::uint32_t b) const;
    void EnsureRanks() const;
    void RebuildView(bool keepCurrent);
    void RebuildPositions();
    void PlaceRow(std::uint32_t id, bool isNew, bool keyChanged, int oldPos);
    void SetCursor(int pos);
    void PrepareMove();
    void AfterMove(bool scrollEvent);

    // search
    std::vector<int> SearchFields(const std::string& keyFields, std::size_t valueCount) const;
    int FindRow(const std::vector<int>& fields, const std::vector<Variant>& keys, TLocateOptions options) const;
    bool PrepareKeys(const std::vector<int>& fields, const std::vector<Variant>& in, std::vector<Variant>& out) const;
    bool RowMatches(std::uint32_t id, const std::vector<int>& fields, const std::vector<Variant>& keys,
                    TLocateOptions options) const;
    const KeyCache& KeyCacheFor(const std::vector<int>& fields, bool caseIns) const;
    std::uint64_t RowKeyHash(std::uint32_t id, const std::vector<int>& fields, bool caseIns) const;

    // notification
    void Notify(unsigned what);

    // nesting
    void SyncDetails(bool force);
    void LoadFromMaster(bool force);
    void WriteBackToMaster();
    void SetNestedCell(TField& field, std::shared_ptr<DataPacket> packet);
    void ForEachDetail(const std::function<void(TClientDataSet&)>& fn);

    std::string name_;

    // layout
    std::vector<FieldDef> defs_;
    std::vector<std::unique_ptr<TField>> fields_;  // data fields first, in defs_ order
    std::unordered_map<std::string, int> byName_;  // upper-case name -> index in fields_
    int calcCount_ = 0;
    std::uint64_t layoutGen_ = 1;

    // storage
    std::vector<Variant> values_;
    std::vector<RowMeta> meta_;
    std::vector<std::vector<Variant>> originals_;
    std::vector<std::uint32_t> natural_;  // storage order of live and deleted rows
    mutable std::vector<std::int32_t> rank_;
    mutable bool rankValid_ = false;

    // view and cursor
    std::vector<std::uint32_t> view_;
    std::vector<std::int32_t> posOfRow_;
    int cur_ = -1;
    bool bof_ = true, eof_ = true;
    std::uint64_t viewGen_ = 1, dataGen_ = 1;
    std::vector<std::uint64_t> fieldGen_;

    // state
    TDataSetState state_ = dsInactive;
    mutable TDataSetState tempState_ = dsInactive;
    std::vector<Variant> editBuf_;
    std::int64_t editRow_ = -1;
    std::int64_t insertBefore_ = -1;
    bool modified_ = false;
    std::uint64_t editGen_ = 1;
    mutable std::int64_t readRow_ = -1;

    // calculated fields of one row, computed when read
    mutable std::vector<Variant> calcBuf_;
    mutable std::int64_t calcRow_ = -3;
    mutable std::uint64_t calcData_ = 0, calcEdit_ = 0, calcLayout_ = 0;
    mutable bool inCalc_ = false;

    // filter
    std::string filterText_;
    bool filtered_ = false;
    std::unique_ptr<FilterExpression> filterExpr_;
    std::uint64_t filterLayout_ = 0;
    TFilterRecordEvent onFilterRecord_;

    // indexes
    std::vector<IndexDef> indexes_;
    std::string indexName_, indexFieldNames_;
    std::vector<SortKey> sort_;
    std::uint64_t sortLayout_ = 0;

    // aggregates
    std::vector<std::unique_ptr<TAggregate>> aggregates_;
    bool aggregatesActive_ = false;

    // views
    std::vector<IDataSetObserver*> observers_;
    int disableCount_ = 0;
    unsigned pending_ = 0;

    // nesting
    TClientDataSet* master_ = nullptr;
    TField* masterField_ = nullptr;
    std::shared_ptr<DataPacket> synced_;

    mutable std::vector<KeyCache> keyCaches_;
};

// Controls of a dataset disabled for a scope, enabled again however it ends.
class ScopedDisableControls {
public:
    explicit ScopedDisableControls(TClientDataSet& ds) : ds_(ds) { ds_.DisableControls(); }
    ~ScopedDisableControls() { ds_.EnableControls(); }
    ScopedDisableControls(const ScopedDisableControls&) = delete;
    ScopedDisableControls& operator=(const ScopedDisableControls&) = delete;

private:
    TClientDataSet& ds_;
};

}  // namespace qor::platform
