/*
 * Drives the performance property dialog and the introduction dialog over the product list that
 * the wrapper exposes. TProductPropDialog records the mode, puts the current row into insert or
 * edit, locks fields for that mode through a scope, and runs the form through IProductPropForms.
 * The form calls back into the caption, sponsor, place and OK methods, and ExecuteOk posts the row
 * and passes the changes to the module's UpdateProduct and UpdateDesignatedSponsor. Any close
 * other than OK cancels the pending row. TProductIntroDialog gates PRODUCTINTRO on status and
 * creator, remembers the text shown, refuses over-long text and stores the change the same way.
 */
#include "ProductPropDialog.h"

#include "QORDialog.h"
#include "QORError.h"
#include "StringUtils.h"
#include "TextSizes.h"

namespace qor {

using platform::TClientDataSet;
using platform::Variant;

const char* ProductPropCaption(TProductPropDialogType mode) {
    switch (mode) {
    case TProductPropDialogType::ppNew: return "新建演出计划";
    case TProductPropDialogType::ppEdit: return "编辑演出计划";
    case TProductPropDialogType::ppLookup: return "查看演出计划";
    case TProductPropDialogType::ppCopy: return "复制演出";
    }
    return "";
}

// Example: "1" or "-1" checks the box, while "N", "0" or "" leave it clear. The compare is
// case-sensitive, so "y" leaves it clear too.
bool RegieChecked(const std::string& value) { return value == "Y" || value == "T" || value == "-1" || value == "1"; }

bool UserRegChecked(const std::string& value) { return value == "S" || value == "O"; }

// Worked case: status 2 with creator "U1" and login "U1" gives true. Status 3 or a different login
// gives false, and an empty creator is refused even when the login is also empty.
bool IntroWritable(int status, const std::string& createUser, const std::string& loginUser) {
    return (status == 1 || status == 2 || status == 7) && !createUser.empty() && createUser == loginUser;
}

namespace {

// A row counts as pending only in edit or insert state; any other state means there is nothing to
// post or cancel.
bool Editing(const TClientDataSet& ds) { return ds.State() == platform::dsEdit || ds.State() == platform::dsInsert; }

// Makes the fields writable again however the form ends.
class ReadOnlyScope {
public:
    // SetFieldReadOnly runs on construction, so mode_ must already be set. The destructor clears
    // read-only on every field, including fields that were read-only before the scope.
    explicit ReadOnlyScope(TProductPropDialog& dialog) : dialog_(dialog) { dialog_.SetFieldReadOnly(); }
    ~ReadOnlyScope() { dialog_.ResetFieldReadOnly(); }
    ReadOnlyScope(const ReadOnlyScope&) = delete;
    ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

private:
    TProductPropDialog& dialog_;
};

}  // namespace

TProductPropDialog::TProductPropDialog(TCDProductShow& module, platform::IProductDSWrapper& wrapper,
                                       IProductPropForms& forms)
    : module_(module), wrapper_(wrapper), forms_(forms) {}

// Both dialogs need the list, and an absent dataset raises an Error rather than being
// dereferenced.
TClientDataSet& TProductPropDialog::Products() const {
    TClientDataSet* ds = wrapper_.GetDataSet();
    if (!ds) throw Error("no product list");
    return *ds;
}

bool TProductPropDialog::Run(TProductPropDialogType mode) {
    switch (mode) {
    case TProductPropDialogType::ppNew: return NewDialog();
    case TProductPropDialogType::ppEdit: return EditDialog();
    case TProductPropDialogType::ppLookup: return LookupDialog();
    case TProductPropDialogType::ppCopy: return CopyDialog();
    }
    return false;
}

bool TProductPropDialog::NewDialog() {
    mode_ = TProductPropDialogType::ppNew;
    // The insert comes before the form runs, so the form opens on the new row. There is no
    // ReadOnlyScope here, so every field stays writable.
    Products().Insert();  // the module fills the defaults
    return RunEditing();
}

bool TProductPropDialog::EditDialog() {
    mode_ = TProductPropDialogType::ppEdit;
    Products().Edit();
    // The scope lives across RunEditing, so the status locks hold while the form is up and are
    // lifted after it closes or raises.
    ReadOnlyScope readOnly(*this);
    return RunEditing();
}

bool TProductPropDialog::RunEditing() {
    TClientDataSet& ds = Products();
    bool ok = false;
    try {
        ok = forms_.RunPropForm(*this);
    } catch (...) {
        // The row is cancelled before the exception moves on, so a failing form never leaves the
        // list in edit or insert state.
        if (Editing(ds)) ds.Cancel();
        throw;
    }
    // Any result but OK drops what is pending.
    if (!ok && Editing(ds)) ds.Cancel();
    return ok;
}

bool TProductPropDialog::LookupDialog() {
    mode_ = TProductPropDialogType::ppLookup;
    ReadOnlyScope readOnly(*this);
    return forms_.RunPropForm(*this);
}

bool TProductPropDialog::CopyDialog() {
    mode_ = TProductPropDialogType::ppCopy;
    return forms_.RunCopyForm(*this);
}

void TProductPropDialog::SetFieldReadOnly() {
    TClientDataSet& ds = Products();
    if (mode_ == TProductPropDialogType::ppLookup) {
        for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).SetReadOnly(true);
    } else if (mode_ == TProductPropDialogType::ppEdit) {
        // The place is locked only at status 2 or 7. Other statuses leave every field writable in
        // edit mode, and new or copy mode locks nothing.
        const int status = wrapper_.GetStatus();
        if (status == 2 || status == 7) ds.FieldByName("PLACECODE").SetReadOnly(true);
    }
}

void TProductPropDialog::ResetFieldReadOnly() {
    TClientDataSet& ds = Products();
    for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).SetReadOnly(false);
}

void TProductPropDialog::LoadSponsors() { module_.GetDesignatedSponsor(wrapper_.GetProductCode()); }

std::vector<std::string> TProductPropDialog::SponsorNames() const {
    std::vector<std::string> names;
    TClientDataSet& sponsors = module_.cdsDesignatedSponsor;
    if (!sponsors.Active()) return names;
    // Records are read by number from 1 to RecordCount. A non-text name becomes "", so the result
    // has one entry per sponsor row.
    for (int recNo = 1; recNo <= sponsors.RecordCount(); ++recNo) {
        const Variant name = sponsors.ValueAt(recNo, sponsors.FieldByName("CNAME"));
        names.push_back(name.IsString() ? name.GetString() : std::string());
    }
    return names;
}

void TProductPropDialog::EditSponsors() { forms_.RunSponsorForm(*this); }

void TProductPropDialog::PlaceChosen() {
    TClientDataSet& ds = Products();
    // Nothing happens unless the row is being edited and the owner-group field is writable.
    if (!Editing(ds) || ds.FieldByName("PRODUCTOWNERGROUP").ReadOnly()) return;
    std::string group;
    module_.GetLookUpFieldData(module_.cdsPlace, "PLACECODE", group, "GROUPCODE",
                               ds.FieldByName("PLACECODE").AsString());
    // The place's GROUPCODE is trimmed first, so " 01 " becomes "01". That value is written only
    // if the owner-group table is open and has a row with that code; an empty or unknown group
    // leaves the field as it was.
    group = Trim(group);
    if (group.empty() || !module_.cdsOwnerGroupBrief.Active()) return;
    if (module_.cdsOwnerGroupBrief.Lookup("GROUPCODE", {Variant(group)}, "GROUPCODE").IsNull()) return;
    ds.FieldByName("PRODUCTOWNERGROUP").SetAsString(group);
}

bool TProductPropDialog::OkEnabled() const {
    // Reads the wrapper directly rather than through Products, so a missing list gives false
    // instead of raising.
    const TClientDataSet* ds = wrapper_.GetDataSet();
    const bool rowChanged = ds && ds->Active() && ds->Modified();
    const TClientDataSet& sponsors = module_.cdsDesignatedSponsor;
    return rowChanged || (sponsors.Active() && sponsors.ChangeCount() > 0);
}

std::string TProductPropDialog::SponsorButtonNeed() const {
    switch (mode_) {
    case TProductPropDialogType::ppEdit: return {};
    // The sponsors are rows of a stored performance: the new one has no code yet.
    case TProductPropDialogType::ppNew: return "新建的演出计划保存后，在“编辑”中设置指定主办单位";
    default: return "查看时不能修改指定主办单位";
    }
}

std::string TProductPropDialog::OkNeed() const {
    if (OkEnabled()) return {};
    return mode_ == TProductPropDialogType::ppNew ? "请先填写新演出计划的内容" : "尚未修改任何内容";
}

bool TProductPropDialog::ExecuteOk() {
    TClientDataSet& ds = Products();
    // A refused store drops the new row and leaves the list on another
    // performance: the form of a new one must not go on editing that one.
    std::vector<std::pair<std::string, Variant>> typed;
    // Only a new row still in insert state is snapshotted, and only its stored data fields, not
    // calculated, lookup or nested-dataset ones. The snapshot refills the row if the store fails.
    if (mode_ == TProductPropDialogType::ppNew && ds.State() == platform::dsInsert)
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const platform::TField& field = ds.Fields(i);
            if (field.FieldKind() == platform::fkData && field.DataType() != platform::FieldType::DataSet)
                typed.emplace_back(field.FieldName(), field.Value());
        }
    // The module's checks run here; a failure leaves the row in editing.
    if (Editing(ds)) ds.Post();
    TClientDataSet& sponsors = module_.cdsDesignatedSponsor;
    try {
        // The product is stored only when the post left changes. The sponsors are stored when
        // their table is open and either changed or still being edited.
        if (ds.ChangeCount() > 0) module_.UpdateProduct();
        if (sponsors.Active() && (sponsors.ChangeCount() > 0 || Editing(sponsors))) module_.UpdateDesignatedSponsor();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(Caption() + std::string(kStoreFailedText) + e.what(), platform::kCaptionErrorInfo);
        // A fresh row is inserted and the typed values are set back, so the form goes on with what
        // the operator entered.
        if (mode_ == TProductPropDialogType::ppNew && !typed.empty() && !Editing(ds)) {
            ds.Insert();
            for (const auto& [name, value] : typed) ds.FieldByName(name).SetValue(value);
        }
        return false;
    }
    return true;
}

// --- introduction ---------------------------------------------------------------

TProductIntroDialog::TProductIntroDialog(TCDProductShow& module, platform::IProductDSWrapper& wrapper,
                                         const TQORContext& context)
    : module_(module), wrapper_(wrapper), context_(context) {}

TClientDataSet& TProductIntroDialog::Products() const {
    TClientDataSet* ds = wrapper_.GetDataSet();
    if (!ds) throw Error("no product list");
    return *ds;
}

void TProductIntroDialog::Prepare() {
    // The login code is trimmed, but the creator code is compared as given.
    const bool writable = IntroWritable(wrapper_.GetStatus(), wrapper_.GetCreateUser(), Trim(context_.LoginUserCode()));
    Products().FieldByName("PRODUCTINTRO").SetReadOnly(!writable);
}

bool TProductIntroDialog::Writable() const { return !Products().FieldByName("PRODUCTINTRO").ReadOnly(); }

std::string TProductIntroDialog::Caption() const {
    return Writable() ? std::string(kIntroCaption) : std::string(kIntroCaption) + kIntroLookupSuffix;
}

void TProductIntroDialog::FormShow() {
    const TClientDataSet& ds = Products();
    // An inactive or empty list gives "" as the initial text, so any typed text enables OK.
    initial_ = ds.Active() && !ds.IsEmpty() ? ds.FieldByName("PRODUCTINTRO").AsString() : std::string();
}

bool TProductIntroDialog::RefuseTooLong(const std::string& memoText) const {
    // The memo has no limit of its own: what the column cannot hold is said
    // here, and the text stays for the operator to shorten.
    const std::string tooLong =
        platform::TextsTooLong(context_.AsString(), "QOR_PRODUCT", {{kIntroCaption, "PRODUCTINTRO", memoText}});
    if (tooLong.empty()) return false;
    platform::ShowPromptMessage(tooLong, platform::kCaptionInfo);
    return true;
}

bool TProductIntroDialog::ExecuteOk() {
    TClientDataSet& ds = Products();
    if (Editing(ds)) ds.Post();
    // When nothing has changed after posting, OK succeeds without calling the module.
    if (ds.ChangeCount() == 0) return true;
    try {
        module_.UpdateProduct();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(std::string(kIntroStoreFailedText) + e.what(), platform::kCaptionErrorInfo);
        return false;
    }
    return true;
}

void TProductIntroDialog::Close() {
    TClientDataSet& ds = Products();
    // Only a pending edit is cancelled; a change that was posted but failed to store stays in the
    // list.
    if (Editing(ds)) ds.Cancel();
}

}  // namespace qor
