/*
 * Builds the buyer-registration dialog and ties it to the sale module. The seat box and the buyer
 * box are bound field by field through two TClientFieldBinder objects: one over the module's seat
 * rows, one over its brief client rows. Each button only calls the matching module action. The
 * module drives the dialog back through the IClientInfoDialog methods (caption, focus, prior/next
 * enabling, modal run and close). The global UIClientInfoShow points at the latest dialog made.
 */
#include "UIClientInfoShow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "TicketOfficeShowDM.h"

namespace qor {

// Set by each constructor. A destructor empties it only when it still points at that dialog, so
// destroying an older dialog leaves a newer one in place.
TUIClientInfoShow* UIClientInfoShow = nullptr;

namespace {

// Seat fields are shown only: they cannot be edited or reached by tab.
QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

}  // namespace

TUIClientInfoShow::TUIClientInfoShow(TCDTicketOfficeOrderShow& module, QWidget* parent)
    : QDialog(parent), module_(module) {
    UIClientInfoShow = this;
    setObjectName(QStringLiteral("UIClientInfoShow"));
    setWindowTitle(QStringLiteral("客户资料"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);

    grpSeat = new QGroupBox(QStringLiteral("座位信息"), this);
    edtSectionName = ReadOnlyEdit(grpSeat);
    edtFloorName = ReadOnlyEdit(grpSeat);
    edtRowName = ReadOnlyEdit(grpSeat);
    edtSeatNo = ReadOnlyEdit(grpSeat);
    auto* seatGrid = new QGridLayout(grpSeat);
    seatGrid->addWidget(new QLabel(QStringLiteral("分区"), grpSeat), 0, 0);
    seatGrid->addWidget(edtSectionName, 0, 1);
    seatGrid->addWidget(new QLabel(QStringLiteral("楼层"), grpSeat), 0, 2);
    seatGrid->addWidget(edtFloorName, 0, 3);
    seatGrid->addWidget(new QLabel(QStringLiteral("排"), grpSeat), 1, 0);
    seatGrid->addWidget(edtRowName, 1, 1);
    seatGrid->addWidget(new QLabel(QStringLiteral("座位"), grpSeat), 1, 2);
    seatGrid->addWidget(edtSeatNo, 1, 3);

    grpClient = new QGroupBox(QStringLiteral("客户资料"), this);
    edtName = new QLineEdit(grpClient);
    edtTel = new QLineEdit(grpClient);
    edtAddress = new QLineEdit(grpClient);
    edtPost = new QLineEdit(grpClient);
    edtIdNum = new QLineEdit(grpClient);
    rbMale = new QRadioButton(QStringLiteral("男"), grpClient);
    rbFemale = new QRadioButton(QStringLiteral("女"), grpClient);
    cbIdentType = new QComboBox(grpClient);
    cbClientLevel = new QComboBox(grpClient);
    // The identity-type list needs the shared data module; without it the box stays empty. The
    // client-level list comes from the module itself.
    if (TicketOfficeShowDM) FillList(cbIdentType, TicketOfficeShowDM->cdsIDTypeBrief, "IDENTTYPEID", "IDENTTYPENAME");
    FillList(cbClientLevel, module_.cdsClientLevel, "ClientLevel", "LevelName");
    auto* sex = new QHBoxLayout;
    sex->addWidget(rbMale);
    sex->addWidget(rbFemale);
    sex->addStretch();
    auto* clientGrid = new QGridLayout(grpClient);
    // Places a caption and its widget in column pair c: the caption in grid column 2c, the field
    // in 2c+1, so c=1 uses columns 2 and 3.
    auto row = [&](int r, int c, const char* label, QWidget* w) {
        clientGrid->addWidget(new QLabel(QString::fromUtf8(label), grpClient), r, c * 2);
        clientGrid->addWidget(w, r, c * 2 + 1);
    };
    row(0, 0, "真实姓名", edtName);
    row(0, 1, "联系电话", edtTel);
    clientGrid->addWidget(new QLabel(QStringLiteral("性别"), grpClient), 1, 0);
    clientGrid->addLayout(sex, 1, 1);
    row(1, 1, "邮政编码", edtPost);
    clientGrid->addWidget(new QLabel(QStringLiteral("居住地址"), grpClient), 2, 0);
    clientGrid->addWidget(edtAddress, 2, 1, 1, 3);
    row(3, 0, "证件类型", cbIdentType);
    row(3, 1, "证件号码", edtIdNum);
    row(4, 0, "客户级别", cbClientLevel);
    edtAddress->setMinimumWidth(360);

    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("取消"), this);
    btnPrior = new QPushButton(QStringLiteral("上一位"), this);
    btnNext = new QPushButton(QStringLiteral("下一位"), this);
    // Prior and next start disabled; the module turns them on through SetPriorEnabled and
    // SetNextEnabled.
    btnPrior->setEnabled(false);
    btnNext->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPrior);
    buttons->addWidget(btnNext);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpSeat);
    layout->addWidget(grpClient);
    layout->addLayout(buttons);
    // With the fixed size constraint the dialog takes exactly the layout's size and cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSave, &QPushButton::clicked, this, [this] { module_.actSaveClientInfoExecute(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { module_.actCloseClientInfoExecute(); });
    connect(btnPrior, &QPushButton::clicked, this, [this] { module_.actPriorExecute(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { module_.actNextExecute(); });

    // The binders hold the module's datasets; the values are loaded by Refresh in showEvent, so
    // every showing reads the rows as they are then.
    seat_ = std::make_unique<TClientFieldBinder>(module_.cdsSeatInfo);
    seat_->BindEdit(edtSectionName, "SectionName");
    seat_->BindEdit(edtFloorName, "FloorName");
    seat_->BindEdit(edtRowName, "RowName");
    seat_->BindEdit(edtSeatNo, "SEATNO");
    client_ = std::make_unique<TClientFieldBinder>(module_.cdsClientInfoBrief());
    client_->BindEdit(edtName, "NAME");
    client_->BindEdit(edtTel, "TEL");
    // 男 is stored as F and 女 as M.
    client_->BindRadios({{rbMale, "F"}, {rbFemale, "M"}}, "SEX");
    client_->BindEdit(edtAddress, "CADDRESS");
    client_->BindEdit(edtPost, "POST");
    client_->BindList(cbIdentType, "IDENTTYPEID");
    client_->BindEdit(edtIdNum, "IDNUM");
    client_->BindList(cbClientLevel, "CLIENTLEVEL");
}

TUIClientInfoShow::~TUIClientInfoShow() {
    if (UIClientInfoShow == this) UIClientInfoShow = nullptr;
}

void TUIClientInfoShow::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TUIClientInfoShow::FocusName() { edtName->setFocus(); }

void TUIClientInfoShow::SetPriorEnabled(bool enabled) { btnPrior->setEnabled(enabled); }

void TUIClientInfoShow::SetNextEnabled(bool enabled) { btnNext->setEnabled(enabled); }

// True only when the dialog ends accepted, as through CloseDialog(true); escape and the close box
// go through reject.
bool TUIClientInfoShow::ShowModal() { return exec() == QDialog::Accepted; }

void TUIClientInfoShow::CloseDialog(bool ok) { QDialog::done(ok ? QDialog::Accepted : QDialog::Rejected); }

// Every showing reloads both binders and puts focus on the name. A dialog the user has not moved
// is centred on its screen's available area.
void TUIClientInfoShow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    seat_->Refresh();
    client_->Refresh();
    edtName->setFocus();
    if (!testAttribute(Qt::WA_Moved)) {
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
}

// Only the dialog the module currently holds hands over to the module's close action, which then
// decides the result; any other instance closes as rejected.
void TUIClientInfoShow::reject() {
    // Escape and the window's close box are "取消".
    if (module_.ClientInfoDialog() == this)
        module_.actCloseClientInfoExecute();
    else
        QDialog::reject();
}

// Each call of the returned factory makes a new dialog under parent, handed back inside a
// unique_ptr.
ClientInfoDialogFactory ClientInfoShowFactory(QWidget* parent) {
    return [parent](TCDTicketOfficeOrderShow& module) -> std::unique_ptr<IClientInfoDialog> {
        return std::make_unique<TUIClientInfoShow>(module, parent);
    };
}

}  // namespace qor
