/*
 * Two forms over the product module's dialog objects: TUIProductPropShow edits a product's
 * properties and TUIProductIntroShow its introduction text. Each binds its controls to the
 * dialog's product dataset through a TProductFieldBinder. Whether OK shows or is enabled, what a
 * place choice or a sponsor edit does, and the final store all come from the dialog object. OK
 * asks the dialog to execute: success accepts, while a false result or an exception keeps the form
 * open and shows the row again.
 */
#include "UIProductPropShow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ActionNeed.h"
#include "QORDialog.h"

namespace qor {

using platform::TClientDataSet;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QDateTimeEdit* NewTimeEdit(const char* name) {
    auto* edit = new QDateTimeEdit;
    edit->setObjectName(name);
    // The display format has no seconds, so seconds cannot be typed here.
    edit->setDisplayFormat("yyyy/MM/dd HH:mm");
    edit->setCalendarPopup(true);
    return edit;
}

// The list is filled once, here. Later changes to the module table do not reach the box.
QComboBox* NewList(const char* name, TClientDataSet& table, const std::string& key, const std::string& text) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    FillProductList(box, table, key, text);
    return box;
}

QLineEdit* NewEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

}  // namespace

TUIProductPropShow::TUIProductPropShow(TProductPropDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName("UIProductPropShow");
    setWindowTitle(Q(dialog.Caption()));
    TCDProductShow& m = dialog.Module();
    TClientDataSet& ds = dialog.Products();

    edtCName = NewEdit("edtCName");
    edtEName = NewEdit("edtEName");
    cbxProductClass = NewList("cbxProductClass", m.cdsProductClass, "PRODUCTCLASSCODE", "CNAME");
    cbxPlace = NewList("cbxPlace", m.cdsPlace, "PLACECODE", "CNAME");
    edtHappenTime = NewTimeEdit("edtHappenTime");
    edtSaleBeginTime = NewTimeEdit("edtSaleBeginTime");
    edtSaleEndTime = NewTimeEdit("edtSaleEndTime");
    edtFootage = NewEdit("edtFootage");
    edtEntrepreneur = NewEdit("edtEntrepreneur");
    edtUndertaker = NewEdit("edtUndertaker");
    edtOrderNo = NewEdit("edtOrderNo");
    edtChineseUrl = NewEdit("edtChineseUrl");
    edtEnglishUrl = NewEdit("edtEnglishUrl");
    edtUrl = NewEdit("edtUrl");
    cbxOwnerGroup = NewList("cbxOwnerGroup", m.cdsOwnerGroupBrief, "GROUPCODE", "CNAME");
    cbxProductProperty = NewList("cbxProductProperty", m.cdsProductProperty, "PRODUCTPROPERTYCODE", "CNAME");
    cbxEntrepreneurProperty = NewList("cbxEntrepreneurProperty", m.cdsEntrepreneurProperty, "CODE", "CNAME");
    cbxSaleClass = NewList("cbxSaleClass", m.cdsProSaleClass, "CODE", "CNAME");
    cbxChild = NewList("cbxChild", m.cdsProductChild, "CHILDCODE", "DESCRIPTION");
    chkRegie = new QCheckBox(QStringLiteral("(*)本场专卖"));
    chkRegie->setObjectName("chkRegie");
    chkUserReg = new QCheckBox(QStringLiteral("实名制"));
    chkUserReg->setObjectName("chkUserReg");
    rbSeat = new QRadioButton(QStringLiteral("客户对应座位"));
    rbSeat->setObjectName("rbSeat");
    rbOrder = new QRadioButton(QStringLiteral("客户对应订单"));
    rbOrder->setObjectName("rbOrder");
    // Both radio buttons start disabled; only the chkUserReg click handler below enables them.
    rbSeat->setEnabled(false);
    rbOrder->setEnabled(false);
    lstSponsor = new QListWidget;
    lstSponsor->setObjectName("lstSponsor");
    lstSponsor->setMaximumHeight(64);
    lstSponsor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnSponsor = new QPushButton(QStringLiteral("设置"));
    btnSponsor->setObjectName("btnSponsor");
    btnOK = new QPushButton(QStringLiteral("确定(&O)"));
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"));
    btnClose->setObjectName("btnClose");

    auto* grid = new QGridLayout;
    int row = 0;
    // The label always goes in column 0. With a second control the row reads label, control,
    // label, control; without one the control spans columns 1 to 3.
    auto pair = [&](const char* label, QWidget* left, const char* label2 = nullptr, QWidget* right = nullptr) {
        grid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
        if (right) {
            grid->addWidget(left, row, 1);
            grid->addWidget(new QLabel(QString::fromUtf8(label2)), row, 2);
            grid->addWidget(right, row, 3);
        } else {
            grid->addWidget(left, row, 1, 1, 3);
        }
        ++row;
    };
    pair("名称(中文)", edtCName);
    pair("(英文)", edtEName);
    pair("演出分类", cbxProductClass, "演出地点", cbxPlace);
    pair("演出时间", edtHappenTime, "片    长", edtFootage);
    pair("售票开始", edtSaleBeginTime, "售票截止", edtSaleEndTime);
    pair("主办单位", edtEntrepreneur, "承办单位", edtUndertaker);
    pair("场 次 号", edtOrderNo, "所属票务中心", cbxOwnerGroup);
    pair("演出性质", cbxProductProperty, "经营性质", cbxEntrepreneurProperty);
    pair("销售方式", cbxSaleClass, "儿童权限：", cbxChild);
    pair("演出介绍(中文)网址", edtChineseUrl);
    pair("演出介绍(英文)网址", edtEnglishUrl);
    // The URL row is built and bound like the others but kept hidden.
    auto* urlLabel = new QLabel(QStringLiteral("网    址"));
    grid->addWidget(urlLabel, row, 0);
    grid->addWidget(edtUrl, row, 1, 1, 3);
    urlLabel->hide();
    edtUrl->hide();
    ++row;
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkRegie);
    checks->addSpacing(24);
    checks->addWidget(chkUserReg);
    checks->addWidget(rbSeat);
    checks->addWidget(rbOrder);
    checks->addStretch();
    grid->addLayout(checks, row++, 0, 1, 4);
    auto* sponsorRow = new QHBoxLayout;
    sponsorRow->addWidget(lstSponsor, 1);
    sponsorRow->addWidget(btnSponsor, 0, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("指定主办单位")), row, 0, Qt::AlignTop);
    grid->addLayout(sponsorRow, row++, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(640);

    binder_ = std::make_unique<TProductFieldBinder>(ds);
    // CNAME is limited to 64 characters; every edit without a limit uses its field's size.
    binder_->BindEdit(edtCName, "CNAME", "名称(中文)", 64);
    binder_->BindEdit(edtEName, "ENAME", "(英文)");
    binder_->BindList(cbxProductClass, "PRODUCTCLASSCODE");
    binder_->BindList(cbxPlace, "PLACECODE");
    binder_->BindDateTime(edtHappenTime, "HAPPENTIME");
    binder_->BindDateTime(edtSaleBeginTime, "SALEBEGINTIME");
    binder_->BindDateTime(edtSaleEndTime, "SALEENDTIME");
    binder_->BindEdit(edtFootage, "FOOTAGE", "片长");
    binder_->BindEdit(edtEntrepreneur, "ENTREPRENEUR", "主办单位");
    binder_->BindEdit(edtUndertaker, "UNDERTAKER", "承办单位");
    binder_->BindEdit(edtOrderNo, "ORDERNO", "场次号");
    binder_->BindEdit(edtChineseUrl, "CHINESEURL", "演出介绍(中文)网址");
    binder_->BindEdit(edtEnglishUrl, "ENGLISHURL", "演出介绍(英文)网址");
    binder_->BindEdit(edtUrl, "URL", "网址");
    binder_->BindList(cbxOwnerGroup, "PRODUCTOWNERGROUP");
    binder_->BindList(cbxProductProperty, "PRODUCTPROPERTYCODE");
    binder_->BindList(cbxEntrepreneurProperty, "ENTREPRENEURPROPERTYCODE");
    binder_->BindList(cbxSaleClass, "PRODUCTSALECLASSCODE");
    binder_->BindList(cbxChild, "CHILDCODE");
    binder_->BindCheck(chkRegie, "ISREGIE", RegieChecked, "Y", "N");
    // Checking stores "S", which the seat button reads as its own value, and unchecking stores
    // "N".
    binder_->BindCheck(chkUserReg, "USERREGTYPE", UserRegChecked, "S", "N");
    // followReadOnly is false for both radio buttons, so only the chkUserReg handler decides when
    // they take input.
    binder_->BindCheck(
        rbSeat, "USERREGTYPE", [](const std::string& v) { return v == "S"; }, "S", "S", false);
    binder_->BindCheck(
        rbOrder, "USERREGTYPE", [](const std::string& v) { return v == "O"; }, "O", "O", false);
    // The order number is the server's.
    edtOrderNo->setReadOnly(true);
    // Every value a control writes re-evaluates the OK button.
    binder_->OnWritten = [this](const std::string&) { UpdateActions(); };

    // The binder's own activated handler was connected first, so PLACECODE is already stored when
    // PlaceChosen runs.
    connect(cbxPlace, &QComboBox::activated, this, [this] {
        dialog_.PlaceChosen();
        UpdateActions();
    });
    // After the binder stored "S" or "N": the choice opens with 客户对应座位 or closes cleared.
    connect(chkUserReg, &QCheckBox::clicked, this, [this](bool on) {
        // On a row that cannot be written, both radio buttons stay disabled even when the box is
        // ticked.
        const bool open = on && binder_->Writable("USERREGTYPE");
        rbSeat->setEnabled(open);
        rbOrder->setEnabled(open);
    });
    // The sponsor list and the OK state are rebuilt from the dialog after the sponsor form closes.
    connect(btnSponsor, &QPushButton::clicked, this, [this] {
        dialog_.EditSponsors();
        ShowSponsors();
        UpdateActions();
    });
    connect(btnOK, &QPushButton::clicked, this, &TUIProductPropShow::OkExecute);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // OK's visibility is set once here, while its enabled state follows UpdateActions.
    btnOK->setVisible(dialog.OkVisible());
    platform::SetEnabledWithNeed(btnSponsor, dialog.SponsorButtonEnabled(), dialog.SponsorButtonNeed());
}

TUIProductPropShow::~TUIProductPropShow() = default;

void TUIProductPropShow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TUIProductPropShow::FormShow() {
    // If the sponsors fail to load, the error is shown and the form still opens with whatever
    // SponsorNames then gives.
    try {
        dialog_.LoadSponsors();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
    ShowSponsors();
    // The binder refresh can re-enable the order number's edit, so the line after it sets it back
    // to read-only.
    binder_->Refresh();
    // The order number is never typed, whatever the mode.
    edtOrderNo->setReadOnly(true);
    UpdateActions();
}

void TUIProductPropShow::ShowSponsors() {
    lstSponsor->clear();
    for (const std::string& name : dialog_.SponsorNames()) lstSponsor->addItem(Q(name));
    // The first sponsor is made current whenever the list is not empty.
    if (lstSponsor->count() > 0) lstSponsor->setCurrentRow(0);
}

void TUIProductPropShow::UpdateActions() {
    platform::SetEnabledWithNeed(btnOK, dialog_.OkEnabled(), dialog_.OkNeed());
}

void TUIProductPropShow::OkExecute() {
    // The click handler checks again before executing, in addition to the enabled state shown on
    // the button.
    if (!dialog_.OkEnabled()) return;
    try {
        if (dialog_.ExecuteOk()) {
            accept();
            return;
        }
    } catch (const std::exception& e) {
        // A check of the module refused the row: it stays in editing with the input kept.
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
    // After a false result or a refusal, the controls, the sponsors and OK are shown again from
    // the row that stays in editing.
    binder_->Refresh();
    ShowSponsors();
    UpdateActions();
}

// --- introduction ---------------------------------------------------------------

TUIProductIntroShow::TUIProductIntroShow(TProductIntroDialog& dialog, QWidget* parent)
    : QDialog(parent), dialog_(dialog) {
    setObjectName("UIProductIntroShow");
    setWindowTitle(QString::fromUtf8(kIntroCaption));
    // A maximize button and a size grip let a long text get more room.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    memIntro = new QPlainTextEdit;
    memIntro->setObjectName("memIntro");
    btnOK = new QPushButton(QStringLiteral("确定(&O)"));
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"));
    btnClose->setObjectName("btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memIntro, 1);
    layout->addLayout(buttons);
    resize(520, 360);

    binder_ = std::make_unique<TProductFieldBinder>(dialog.Products());
    binder_->BindMemo(memIntro, "PRODUCTINTRO");
    // OK is judged on the memo's own text, which can be longer than what the field took.
    connect(memIntro, &QPlainTextEdit::textChanged, this, &TUIProductIntroShow::UpdateActions);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        const std::string text = memIntro->toPlainText().toStdString();
        // The memo's full text is checked, so text that the field stored only in part is refused
        // here before ExecuteOk runs.
        if (!dialog_.OkEnabled(text) || dialog_.RefuseTooLong(text)) return;
        try {
            if (dialog_.ExecuteOk()) {
                accept();
                return;
            }
        } catch (const std::exception& e) {
            platform::ShowErrorMessage(e.what(), platform::kCaptionError);
        }
        binder_->Refresh();
        UpdateActions();
    });
    // Close goes through this class's reject override, as Escape does, so dialog_.Close always
    // runs.
    connect(btnClose, &QPushButton::clicked, this, &TUIProductIntroShow::reject);
}

TUIProductIntroShow::~TUIProductIntroShow() = default;

void TUIProductIntroShow::reject() {
    dialog_.Close();
    QDialog::reject();
}

void TUIProductIntroShow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    dialog_.FormShow();
    binder_->Refresh();
    // OK's visibility and the caption are set again at every showing, following the dialog's state
    // at that moment.
    btnOK->setVisible(dialog_.Writable());
    setWindowTitle(Q(dialog_.Caption()));
    UpdateActions();
}

void TUIProductIntroShow::UpdateActions() {
    btnOK->setEnabled(dialog_.OkEnabled(memIntro->toPlainText().toStdString()));
}

}  // namespace qor
