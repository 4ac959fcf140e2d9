// Buyer registration: one buyer per order or per seat, entered in the
// registration dialog into the order's registration rows.

#include <stdexcept>

#include "CDTicketOfficeOrderShow.h"
#include "QORDialog.h"

namespace qor {

using platform::TClientDataSet;

namespace {

// Registration kind held in UserRegType_: "O" registers one buyer for the whole order and "S"
// registers one buyer per seat row of cdsSeatInfo. Any other value makes SetClientInfoOn return
// true without showing the dialog.
constexpr const char* kPerOrder = "O";
constexpr const char* kPerSeat = "S";
// RegisterMode_ starts as add on each run and becomes edit once the clerk answers no at the save
// confirmation. It only chooses which confirmation text is shown.
constexpr const char* kAddStyle = "AddStyle";
constexpr const char* kEditStyle = "EditStyle";
constexpr const char* kSaveFailedText = "客户信息保存失败,请重新操作!";
constexpr const char* kAddedConfirmText = "客户信息添加完毕，您确定要保存这些客户信息吗？修改点击'否'";
constexpr const char* kEditedConfirmText = "客户信息修改完毕，您确定要保存这些客户信息吗？修改点击'否'";

// With 3 seats and 1 registered this yields "客户资料登记---共 3 位，已经登记 1 位".
std::string RegisteredCaption(int seats, int registered) {
    return "客户资料登记---共 " + std::to_string(seats) + " 位，" + "已经登记 " + std::to_string(registered) + " 位";
}

// True while the row has unposted changes, either an edited existing row or an appended one.
bool Editing(const TClientDataSet& ds) {
    return ds.State() == platform::dsEdit || ds.State() == platform::dsInsert;
}

// Posts the row when it holds unposted changes; false (with the prompt) when that fails.
bool PostPending(TClientDataSet& ds) {
    // Any std::exception from Post becomes the prompt and a false result, so the callers stop
    // before moving either data set.
    try {
        if (Editing(ds)) ds.Post();
        return true;
    } catch (const std::exception&) {
        platform::ShowPromptMessage(kSaveFailedText, platform::kCaptionInfo);
        return false;
    }
}

// The first required data field of the current row whose text is empty.
const platform::TField* FirstEmptyRequired(const TClientDataSet& ds) {
    // Fields are scanned in field order, so the prompt names the earliest empty required field.
    // Calculated and lookup fields are skipped because only fkData fields count.
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const platform::TField& field = ds.Fields(i);
        if (field.FieldKind() == platform::fkData && field.Required() && field.AsString().empty()) return &field;
    }
    return nullptr;
}

}  // namespace

void TCDTicketOfficeOrderShow::PrepareClientInfoBrief() {
    // The nested rows are made anew with each order packet, so their labels
    // and defaults are set before each run.
    TClientDataSet& rows = cdsClientInfoBrief();
    // These labels are what ValidData shows in its "不能为空" prompt. FindField skips any field the
    // packet lacks instead of failing.
    static constexpr std::pair<const char*, const char*> kLabels[] = {
        {"NAME", "真实姓名"}, {"IDENTTYPEID", "证件类型"}, {"IDNUM", "证件号码"},  {"CADDRESS", "居住地址"},
        {"POST", "邮政编码"}, {"SEX", "性别"},             {"TEL", "联系电话"},    {"CLIENTLEVEL", "客户级别"}};
    for (const auto& [field, label] : kLabels)
        if (platform::TField* f = rows.FindField(field)) f->DisplayLabel = label;
    // Assigning the handler on every run replaces the previous one rather than stacking a second
    // handler.
    rows.OnNewRecord = [this](TClientDataSet& ds) { cdsClientInfoBriefNewRecord(ds); };
}

// PKID numbers each new row by the row count plus one, so with two rows already present the new
// row gets 3. The seat code is copied from whichever seat row is current, which the per-seat save
// has already moved to the next seat.
void TCDTicketOfficeOrderShow::cdsClientInfoBriefNewRecord(TClientDataSet& ds) {
    ds.FieldByName("NODECODE").SetAsString(QORContext_.LoginNodeCode());
    ds.FieldByName("PKID").SetAsInteger(ds.RecordCount() + 1);
    ds.FieldByName("ORDERCODE").SetAsString(OrderCode_);
    ds.FieldByName("PRODUCTCODE").SetAsString(ProductCode_);
    ds.FieldByName("USERREGTYPE").SetAsString(UserRegType_);
    if (!cdsSeatInfo.IsEmpty()) ds.FieldByName("SEATCODE").SetValue(cdsSeatInfo.FieldByName("SEATCODE").Value());
}

bool TCDTicketOfficeOrderShow::SetClientInfo() { return SetClientInfoOn(Controls()); }

// Resets the counter and mode, rewinds the seats and prefills the first row from the customer row
// before showing the dialog modally. It returns false only when the clerk cancels.
bool TCDTicketOfficeOrderShow::SetClientInfoOn(IOrderShowControls& controls) {
    if (UserRegType_ != kPerOrder && UserRegType_ != kPerSeat) return true;
    // Neither a dialog factory nor an existing dialog means there is nothing to show, which is
    // treated as a programming error.
    if (!clientInfoDialogs_ && !clientInfoDialog_) throw std::logic_error("no buyer-registration dialog");
    PrepareClientInfoBrief();
    RegisteredCount_ = 0;
    RegisterMode_ = kAddStyle;
    cdsSeatInfo.First();
    TClientDataSet& rows = cdsClientInfoBrief();
    // A second run in the same dialog starts over the rows of the first.
    if (Editing(rows)) rows.Cancel();
    rows.First();
    if (!clientInfoDialog_) clientInfoDialog_ = clientInfoDialogs_(*this);

    // The guard runs on every way out, including an exception from ShowModal. It drops the dialog,
    // so the next run builds a new one, and it cancels any half-entered row.
    struct Release {
        TCDTicketOfficeOrderShow& self;
        ~Release() {
            self.clientInfoDialog_.reset();
            TClientDataSet& rows = self.cdsClientInfoBrief();
            // A row begun and left unsaved is no registration.
            if (Editing(rows)) rows.Cancel();
            self.cdsSeatInfo.First();
        }
    } release{*this};

    TClientDataSet& client = cdsClient();
    // Yields a null Variant when the customer set is closed or empty, so the row's fields are
    // cleared instead of keeping values from an earlier order.
    auto from = [&](const char* field) {
        return client.Active() && !client.IsEmpty() ? client.FieldByName(field).Value() : platform::Variant();
    };
    rows.Edit();  // a new row when there is none
    rows.FieldByName("CLIENTLEVEL").SetValue(from("CLIENTLEVEL"));
    rows.FieldByName("NAME").SetValue(from("CNAME"));
    rows.FieldByName("SEX").SetValue(from("SEX"));
    rows.FieldByName("TEL").SetValue(from("CELLPHONE"));
    rows.FieldByName("CADDRESS").SetValue(from("CADDRESS"));
    rows.FieldByName("IDNUM").SetValue(from("IDENTCODE"));
    rows.FieldByName("IDENTTYPEID").SetValue(from("IDENTTYPEID"));
    // A customer without a name leaves the row open: the clerk's save checks and posts it.
    if (!FirstEmptyRequired(rows)) rows.Post();

    IClientInfoDialog& dialog = *clientInfoDialog_;
    // A 4-seat order opens with "对应座位的客户资料登记---共 4 位，已经登记 0 位".
    if (UserRegType_ == kPerSeat)
        dialog.SetCaption("对应座位的客户资料登记---共 " + std::to_string(cdsSeatInfo.RecordCount()) + " 位，" +
                          "已经登记 0 位");
    else
        dialog.SetCaption("对应订单的客户资料登记");
    dialog.FocusName();
    // ShowModal is false when the dialog closes through actCloseClientInfoExecute
    // (CloseDialog(false)). It is true only after the clerk confirms the save.
    if (!dialog.ShowModal()) {
        controls.SetProgressPosition(0);
        return false;
    }
    return true;
}

bool TCDTicketOfficeOrderShow::ValidData() {
    const platform::TField* empty = FirstEmptyRequired(cdsClientInfoBrief());
    if (!empty) return true;
    // Uses the label set in PrepareClientInfoBrief, and falls back to the raw field name for
    // fields without one.
    const std::string label = empty->DisplayLabel.empty() ? empty->FieldName() : empty->DisplayLabel;
    platform::ShowPromptMessage("\"" + label + "\"不能为空!", platform::kCaptionInfo);
    return false;
}

// With 3 seats, the first save moves to seat 2 with count 1 and the second moves to seat 3 with
// count 2. The third save reaches the confirmation. Per-order registration never counts, so it
// confirms on the first save.
void TCDTicketOfficeOrderShow::actSaveClientInfoExecute() {
    if (!ValidData()) return;
    TClientDataSet& rows = cdsClientInfoBrief();
    if (!PostPending(rows)) return;
    const bool perSeat = UserRegType_ == kPerSeat;
    if (perSeat) ++RegisteredCount_;
    const int seats = cdsSeatInfo.RecordCount();
    IClientInfoDialog* dialog = clientInfoDialog_.get();

    if (perSeat && seats > RegisteredCount_) {
        if (dialog) {
            dialog->SetCaption(RegisteredCaption(seats, RegisteredCount_));
            dialog->FocusName();
        }
        // RecNo is 1-based, so count plus one is the first seat still without a buyer.
        cdsSeatInfo.SetRecNo(RegisteredCount_ + 1);
        // Saving the same seats again (the chain came back to this step) edits
        // their rows instead of adding a second row per seat.
        if (rows.RecordCount() > RegisteredCount_) {
            rows.SetRecNo(RegisteredCount_ + 1);
            rows.Edit();
        } else {
            rows.Append();
        }
        rows.FieldByName("SEATCODE").SetValue(cdsSeatInfo.FieldByName("SEATCODE").Value());
        return;
    }

    if (dialog) dialog->SetCaption(RegisteredCaption(seats, seats));
    const bool adding = RegisterMode_ == kAddStyle;
    // Yes closes the dialog with a true result. No keeps it open with both navigation buttons
    // enabled so the clerk can browse and correct rows, and later saves confirm with the edit
    // text.
    if (platform::ShowConfirmMessage(adding ? kAddedConfirmText : kEditedConfirmText, platform::kCaptionConfirm) ==
        platform::IDYES) {
        if (dialog) dialog->CloseDialog(true);
        return;
    }
    if (dialog) {
        dialog->SetPriorEnabled(true);
        dialog->SetNextEnabled(true);
    }
    RegisterMode_ = kEditStyle;
}

void TCDTicketOfficeOrderShow::actCloseClientInfoExecute() {
    // Closing with false makes ShowModal return false, so SetClientInfoOn resets the progress bar
    // and reports failure.
    if (clientInfoDialog_) clientInfoDialog_->CloseDialog(false);
}

void TCDTicketOfficeOrderShow::actPriorExecute() {
    // The current row is posted first so the change is not lost. Both data sets then move
    // together, keeping each buyer row paired with its seat.
    TClientDataSet& rows = cdsClientInfoBrief();
    if (!PostPending(rows)) return;
    rows.Prior();
    cdsSeatInfo.Prior();
    if (!clientInfoDialog_) return;
    clientInfoDialog_->SetNextEnabled(true);
    // At the first row there is nothing earlier, so Prior is disabled. Next is re-enabled because
    // a row now lies ahead.
    if (rows.RecNo() <= 1) clientInfoDialog_->SetPriorEnabled(false);
}

void TCDTicketOfficeOrderShow::actNextExecute() {
    TClientDataSet& rows = cdsClientInfoBrief();
    if (!PostPending(rows)) return;
    rows.Next();
    cdsSeatInfo.Next();
    if (!clientInfoDialog_) return;
    clientInfoDialog_->SetPriorEnabled(true);
    // Next is disabled on reaching the last row; the mirror of actPriorExecute.
    if (rows.RecNo() >= rows.RecordCount()) clientInfoDialog_->SetNextEnabled(false);
}

}  // namespace qor
