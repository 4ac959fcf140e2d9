/*
 * A Qt dialog over the customer-edit rules. It fills its widgets from the order, records the
 * values it opened with, and keeps "保存" enabled only while the edited values differ from them. A
 * save first checks text lengths, then writes through UpdateCustomerClientInfo under a wait cursor
 * and closes as accepted on success; a failure keeps it open.
 */
#include "UIModifyCustomerInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "OrderHandlerCommon.h"
#include "QORDialog.h"

namespace qor {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

}  // namespace

TUIModifyCustomerInfo::TUIModifyCustomerInfo(TodrHOrderInfoRecord& order, QWidget* parent)
    : QDialog(parent), order_(order) {
    setWindowTitle(QStringLiteral("修改顾客信息"));
    // The choices begin with the empty entry at index 0, which the certificate-type handler below
    // relies on.
    certificates_ = CustomerCertificateChoices(odrHDataProvider().GetCertificateTypes());
    ways_ = odrHDataProvider().GetShippingWays();

    cbCertificateType = new QComboBox;
    for (const TCertificateTypeCodeName& c : certificates_) cbCertificateType->addItem(Q(c.Name));
    cbShippingWay = new QComboBox;
    for (const TCodeName& w : ways_) cbShippingWay->addItem(Q(w.Name));
    edName = new QLineEdit;
    edCertificateNo = new QLineEdit;
    edTelephone = new QLineEdit;
    edCellPhone = new QLineEdit;
    edAddress = new QLineEdit;
    edInvoiceHead = new QLineEdit;
    edComment = new QLineEdit;

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("姓名："), edName);
    form->addRow(QStringLiteral("证件类型："), cbCertificateType);
    form->addRow(QStringLiteral("证件号码："), edCertificateNo);
    form->addRow(QStringLiteral("电话："), edTelephone);
    form->addRow(QStringLiteral("手机："), edCellPhone);
    form->addRow(QStringLiteral("配送方式："), cbShippingWay);
    form->addRow(QStringLiteral("配送地址："), edAddress);
    form->addRow(QStringLiteral("订单发票抬头："), edInvoiceHead);
    form->addRow(QStringLiteral("配送单备注："), edComment);

    btnSave = new QPushButton(QStringLiteral("保存"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(460, sizeHint().height());

    // The widgets are filled before any signal is connected, so filling them never runs UpdateSave
    // on half-set values. A way index of -1 leaves that box with nothing selected.
    cbCertificateType->setCurrentIndex(CustomerCertificateIndex(certificates_, order.CertificateType.Code));
    cbShippingWay->setCurrentIndex(CustomerShippingWayIndex(ways_, order.ShippingWay.Code));
    edName->setText(Q(order.CustomerName));
    edCertificateNo->setText(Q(order.CertificateNo));
    edTelephone->setText(Q(order.CustomerTel));
    edCellPhone->setText(Q(order.CustomerCellPhone));
    edAddress->setText(Q(order.ShippingAddress));
    edInvoiceHead->setText(Q(order.InvoiceHead));
    edComment->setText(Q(order.ShippingComment));
    // Taken from the order with the same lists the boxes show, and compared with Values() on every
    // change.
    opened_ = CustomerEditValuesOf(order, certificates_, ways_);

    connect(cbCertificateType, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Choosing the empty type clears the number, and that clear fires textChanged, so
        // UpdateSave runs a second time.
        if (index == 0) edCertificateNo->clear();
        UpdateSave();
    });
    connect(cbShippingWay, &QComboBox::currentIndexChanged, this, [this] { UpdateSave(); });
    for (QLineEdit* e : {edName, edCertificateNo, edTelephone, edCellPhone, edAddress, edInvoiceHead, edComment})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateSave(); });
    connect(btnSave, &QPushButton::clicked, this, &TUIModifyCustomerInfo::Save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the button's first state, because filling the widgets ran no handler.
    UpdateSave();
}

TCustomerEditValues TUIModifyCustomerInfo::Values() const {
    TCustomerEditValues v;
    v.Name = S(edName);
    const int cert = cbCertificateType->currentIndex();
    // An index outside the choices, such as -1 with nothing selected, gives 0, the empty entry's
    // id.
    v.IdentTypeID = cert >= 0 && cert < int(certificates_.size()) ? certificates_[std::size_t(cert)].ID : 0;
    v.CertificateNo = S(edCertificateNo);
    v.Telephone = S(edTelephone);
    v.CellPhone = S(edCellPhone);
    const int way = cbShippingWay->currentIndex();
    // With no way selected ShippingWayCode stays empty, so the save keeps the order's own way.
    if (way >= 0 && way < int(ways_.size())) v.ShippingWayCode = ways_[std::size_t(way)].Code;
    v.ShippingAddress = S(edAddress);
    v.InvoiceHead = S(edInvoiceHead);
    v.ShippingComment = S(edComment);
    return v;
}

void TUIModifyCustomerInfo::UpdateSave() { btnSave->setEnabled(CanSaveCustomer(opened_, Values())); }

void TUIModifyCustomerInfo::Save() {
    // Said here, before the server refuses a text its column cannot hold.
    if (const std::string tooLong = CustomerEditTooLong(Values()); !tooLong.empty()) {
        platform::ShowWarningMessage(tooLong + "\n" + kCustomerTooLongText, platform::kCaptionWarning);
        return;
    }
    bool saved = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The destructor puts the cursor back even when SaveCustomerEdit throws, and before any
        // error message appears.
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        // Values() is read again here; order_ changes only when the save succeeds.
        saved = SaveCustomerEdit(order_, Values(), certificates_, ways_, &UpdateCustomerClientInfo);
    }
    if (saved) {
        accept();
        return;
    }
    // The dialog stays open, so the same values can be saved again.
    platform::ShowErrorMessage(kCustomerSaveFailed, "错误");
}

bool ShowModifyCustomerInfoDialog(TodrHOrderInfoRecord& order, QWidget* parent) {
    TUIModifyCustomerInfo dialog(order, parent);
    // True only after a successful save; cancel or closing the dialog gives false.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace qor
