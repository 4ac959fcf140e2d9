/*
 * Searches the platform's shows and links the chosen one to the current performance through
 * TGovtSubsidyLink. The link owns the shows dataset. The table model displays that dataset and is
 * tied to the grid's selection, so picking a row moves the record that Select works on. Each show
 * of the form refills the name and current subsidy labels. A search refills the grid and enables
 * 选择 only when the link allows it, and a successful select rewrites the subsidy label. A global
 * pointer names the form while it lives.
 */
#include "frmSelectGovtSubsidy.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "FormatUtils.h"
#include "QORDialog.h"

namespace qor {

// The constructor sets this to the newest form. The destructor clears it only if it still names
// that form.
TfrmSelectGovtSubsidy* frmSelectGovtSubsidy = nullptr;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TfrmSelectGovtSubsidy::TfrmSelectGovtSubsidy(std::function<std::string()> context,
                                             std::shared_ptr<IMemberPoint> memberPoint, QWidget* parent)
    : QDialog(parent), link_(std::move(context), std::move(memberPoint)) {
    setObjectName("frmSelectGovtSubsidy");
    setWindowTitle(QStringLiteral("政府补贴"));
    frmSelectGovtSubsidy = this;

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("当前演出名称:")), 0, 0);
    lblProductName = new QLabel;
    lblProductName->setObjectName("lblProductName");
    top->addWidget(lblProductName, 0, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("对应的政府补贴项目")), 1, 0);
    lblSubsidyName = new QLabel;
    lblSubsidyName->setObjectName("lblSubsidyName");
    top->addWidget(lblSubsidyName, 1, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("请输入政府补贴项目的搜索条件")), 2, 0);
    edtSearch = new QLineEdit;
    edtSearch->setObjectName("edtSearch");
    top->addWidget(edtSearch, 2, 1);
    btnSearch = new QPushButton(QStringLiteral("搜索"));
    btnSearch->setObjectName("btnSearch");
    top->addWidget(btnSearch, 2, 2);
    top->setColumnStretch(1, 1);

    model_.SetDataSet(&link_.Shows());
    // SHOW_TIME is shown to the minute, and a value that is not a date-time, such as null, shows
    // as empty text. The other two columns use the model's default display.
    model_.SetColumns({{"SHOW_NAME", {}, {}},
                       {"SHOW_TIME", {},
                        [](const platform::Variant& v) {
                            return v.IsDateTime() ? Q(FormatDateTime("yyyy-mm-dd hh:nn", v.GetDateTime())) : QString();
                        }},
                       {"SHOW_PLACE", {}, {}}});
    grdShow = new QTableView;
    grdShow->setObjectName("grdShow");
    grdShow->setModel(&model_);
    // The model follows the grid's selection so that a chosen row becomes the dataset's current
    // record.
    model_.SetSelectionModel(grdShow->selectionModel());
    grdShow->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdShow->setSelectionMode(QAbstractItemView::SingleSelection);
    grdShow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdShow->verticalHeader()->hide();
    grdShow->horizontalHeader()->setStretchLastSection(true);
    grdShow->setColumnWidth(0, 300);
    grdShow->setColumnWidth(1, 140);

    btnSelect = new QPushButton(QStringLiteral("选择"));
    btnSelect->setObjectName("btnSelect");
    // 选择 stays off until a search leaves something to select.
    btnSelect->setEnabled(false);
    btnExit = new QPushButton(QStringLiteral("退出"));
    btnExit->setObjectName("btnExit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdShow, 1);
    layout->addLayout(buttons);
    resize(720, 460);

    connect(btnSearch, &QPushButton::clicked, this, &TfrmSelectGovtSubsidy::SearchClick);
    connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmSelectGovtSubsidy::SearchClick);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelectGovtSubsidy::SelectClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSelectGovtSubsidy::~TfrmSelectGovtSubsidy() {
    // The model is detached from the link's dataset before the members are destroyed.
    model_.SetDataSet(nullptr);
    if (frmSelectGovtSubsidy == this) frmSelectGovtSubsidy = nullptr;
}

void TfrmSelectGovtSubsidy::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // This runs on every show, so reopening the form reloads both labels from the link.
    FormShow();
}

void TfrmSelectGovtSubsidy::FormShow() {
    lblProductName->setText(Q(link_.ProductName()));
    // If reading the subsidy fails, a message is shown and the label keeps its previous text.
    try {
        lblSubsidyName->setText(Q(link_.GetCurrentProductSubsidy()));
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what());
    }
}

void TfrmSelectGovtSubsidy::SearchClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        link_.Search(edtSearch->text().toStdString());
    } catch (const std::exception& e) {
        // The cursor is restored before the message. 选择 is still set from CanSelect so the button
        // matches the link's state after the failure.
        QApplication::restoreOverrideCursor();
        platform::ShowMessage(e.what());
        btnSelect->setEnabled(link_.CanSelect());
        return;
    }
    QApplication::restoreOverrideCursor();
    btnSelect->setEnabled(link_.CanSelect());
    // RecNo is 1-based and grid rows are 0-based, so record 3 selects row 2. This puts the grid's
    // highlight on the dataset's current record.
    if (link_.CanSelect()) grdShow->selectRow(link_.Shows().RecNo() - 1);
}

void TfrmSelectGovtSubsidy::SelectClick() {
    // An empty answer means nothing was linked, and the label keeps its text.
    const std::string linked = link_.Select();
    if (!linked.empty()) lblSubsidyName->setText(Q(linked));
}

}  // namespace qor
