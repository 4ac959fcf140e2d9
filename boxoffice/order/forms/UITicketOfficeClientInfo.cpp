/*
 * Builds the customer-info dialog by laying out labels and edits in a grid and binding each edit
 * or list to a field of cdsClientInfo through a TClientFieldBinder. On the first show it runs
 * FormShow, fills the two combo lists from their data sets and then refreshes the binder.
 * Save-and-print closes the dialog only when SaveAndPrint reports success. The printer and
 * printing hooks either pass to the platform functions or let a PrinterChooser stand in for the
 * printer dialog. ShowTicketOfficeClientInfo copies the order's values out of the module into a
 * fresh form, publishes it through the global pointer and runs it modally.
 */
#include "UITicketOfficeClientInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "CDTicketOfficeOrderShow.h"
#include "FormatUtils.h"
#include "ShippingList.h"

namespace qor {

// Set by ShowTicketOfficeClientInfo while the form is open and cleared by the destructor.
TUITicketOfficeClientInfo* UITicketOfficeClientInfo = nullptr;

namespace {

// Each label is parented to the dialog, so Qt frees it with the dialog.
QLabel* FieldLabel(const char* text, bool required, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    // The required field's label is blue, as the note above says.
    if (required) label->setStyleSheet(QStringLiteral("color: blue;"));
    return label;
}

}  // namespace

TUITicketOfficeClientInfo::TUITicketOfficeClientInfo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UITicketOfficeClientInfo"));
    setWindowTitle(QStringLiteral("顾客购票信息"));
    lblNote = new QLabel(QStringLiteral("蓝色字段为必填字段"), this);
    lblName = FieldLabel("姓名", true, this);
    lblIdentType = FieldLabel("证件类型", false, this);
    lblIdentCode = FieldLabel("证件号码", false, this);
    lblTel = FieldLabel("电话", false, this);
    lblCellPhone = FieldLabel("手机", false, this);
    lblFetchWay = FieldLabel("配送方式", false, this);
    lblAddress = FieldLabel("配送地址", false, this);
    lblInvoiceHead = FieldLabel("发票抬头", false, this);
    lblComment = FieldLabel("配送备注", false, this);
    edtName = new QLineEdit(this);
    edtIdentCode = new QLineEdit(this);
    edtTel = new QLineEdit(this);
    edtCellPhone = new QLineEdit(this);
    edtAddress = new QLineEdit(this);
    edtInvoiceHead = new QLineEdit(this);
    edtComment = new QLineEdit(this);
    cbIdentType = new QComboBox(this);
    cbFetchWay = new QComboBox(this);
    btnSetUp = new QPushButton(QStringLiteral("配送单配置"), this);
    btnSaveAndPrint = new QPushButton(QStringLiteral("保存并打印"), this);
    btnSaveAndPrint->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);

    auto* grid = new QGridLayout;
    // Each logical column c uses two grid columns, with the label at 2c and the widget at 2c+1;
    // for example c=1 puts the label in column 2 and the widget in column 3. A span of 3 at c=0
    // stretches a widget over columns 1 to 3, across both pairs.
    auto pair = [&](int r, int c, QLabel* label, QWidget* w, int span = 1) {
        grid->addWidget(label, r, c * 2);
        grid->addWidget(w, r, c * 2 + 1, 1, span);
    };
    pair(0, 0, lblName, edtName);
    pair(0, 1, lblCellPhone, edtCellPhone);
    pair(1, 0, lblIdentType, cbIdentType);
    pair(1, 1, lblIdentCode, edtIdentCode);
    pair(2, 0, lblTel, edtTel);
    pair(2, 1, lblFetchWay, cbFetchWay);
    pair(3, 0, lblAddress, edtAddress, 3);
    pair(4, 0, lblInvoiceHead, edtInvoiceHead, 3);
    pair(5, 0, lblComment, edtComment, 3);
    edtAddress->setMinimumWidth(420);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSetUp);
    buttons->addStretch();
    buttons->addWidget(btnSaveAndPrint);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNote);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The dialog is held at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSaveAndPrint, &QPushButton::clicked, this, &TUITicketOfficeClientInfo::btnSaveAndPrintClick);
    connect(btnSetUp, &QPushButton::clicked, this, &TUITicketOfficeClientInfo::btnSetUpClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Built only after the widgets exist, because the binder takes their pointers; each widget is
    // tied to one field name of cdsClientInfo.
    binder_ = std::make_unique<TClientFieldBinder>(cdsClientInfo);
    binder_->BindEdit(edtName, "CNAME");
    binder_->BindList(cbIdentType, "IDENTTYPEID");
    binder_->BindEdit(edtIdentCode, "IDENTCODE");
    binder_->BindEdit(edtTel, "TEL");
    binder_->BindEdit(edtCellPhone, "CELLPHONE");
    binder_->BindList(cbFetchWay, "FETCHWAY");
    binder_->BindEdit(edtAddress, "CADDRESS");
    binder_->BindEdit(edtInvoiceHead, "INVOICEHEAD");
    binder_->BindEdit(edtComment, "COMMENT");
}

TUITicketOfficeClientInfo::~TUITicketOfficeClientInfo() {
    // Cleared only when the global still points at this form, so a form created later is not
    // unpublished by an older one's destruction.
    if (UITicketOfficeClientInfo == this) UITicketOfficeClientInfo = nullptr;
}

void TUITicketOfficeClientInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The setup runs only on the first show. The lists are filled before binder_->Refresh() so the
    // combos already hold their items when the bound keys are selected.
    if (shown_) return;
    shown_ = true;
    FormShow();
    FillList(cbIdentType, cdsIdentType, "IDENTTYPEID", "IDENTTYPENAME");
    FillList(cbFetchWay, cdsFetchWay, "ID", "NAME");
    binder_->Refresh();
    edtName->setFocus();
}

void TUITicketOfficeClientInfo::btnSaveAndPrintClick() {
    // When SaveAndPrint fails the dialog stays open with the entered data.
    if (SaveAndPrint()) accept();
}

void TUITicketOfficeClientInfo::btnSetUpClick() { OpenShippingListSetup(); }

std::optional<std::string> TUITicketOfficeClientInfo::ChoosePrinter() {
    // An installed chooser replaces the modal printer dialog; its empty result means the same as a
    // cancelled dialog.
    if (PrinterChooser) return PrinterChooser();
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return printer.printerName().toStdString();
}

void TUITicketOfficeClientInfo::PrintShippingList(const platform::DataPacket& packet, const std::string& printerName) {
    platform::PrintShippingList(packet, printerName);
}

void TUITicketOfficeClientInfo::ShippingListReportPrintSet(const platform::DataPacket* packet,
                                                           const std::string& printerName) {
    platform::ShippingListReportPrintSet(packet, printerName);
}

void TUITicketOfficeClientInfo::SetBusy(bool on) {
    // Qt stacks override cursors, so each call with true must be matched by one with false, or the
    // wait cursor stays.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void ShowTicketOfficeClientInfo(TCDTicketOfficeOrderShow& module, const TMemberInfoNodeData* member) {
    // Made without owner.
    auto form = std::make_unique<TUITicketOfficeClientInfo>();
    // Published before exec so the form can be found while it is open; the unique_ptr frees it on
    // return, and the destructor then clears the global.
    UITicketOfficeClientInfo = form.get();
    form->MemberNode = member;
    const platform::TClientDataSet& order = module.cdsOrder;
    form->OrderCode = order.FieldByName("ORDERCODE").AsString();
    form->OrderCreateTime = order.FieldByName("CREATETIME").AsDateTime();
    form->OrderFrom = order.FieldByName("ORDERFROM").AsString();
    form->Receivables = order.FieldByName("RECEIVABLES").AsFloat();
    form->ItemsInfo = module.ShippingItemsText();
    form->ProductName = module.ProductName();
    form->PlaceName = module.PlaceName();
    // The module gives the performance time as text, which is parsed here into a date-time.
    form->ProductHappenTime = StrToDateTime(module.HappenTime());
    form->setContext(module.ContextText());
    // Blocks until the dialog closes; the result is not used, since the save happens inside the
    // form.
    form->exec();
}

}  // namespace qor
