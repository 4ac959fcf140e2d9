/*
 * Builds the performance-management window: a control-centre panel of action buttons, a tool bar,
 * a search panel and, on the first show, a grid over the module's product list. Each
 * TProductAction becomes a QAction whose trigger goes through RunAction to
 * TCDProductShow::Execute. UpdateActions then asks the module which actions are enabled, why
 * others are not, and which are visible. The search widgets and the module's cdsSearch row are
 * synced by PushSearch before a retrieve and by PullSearch after initializing or a reset. The
 * module is created in the constructor but initialized only in FormShow.
 */
#include "UIProductShow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "ActionNeed.h"
#include "Clock.h"
#include "FormatUtils.h"
#include "QORDBGridEx.h"
#include "QORDBLookupListBoxEdit.h"
#include "QORDialog.h"
#include "ScreenPackage.h"
#include "UIMapSectionShow.h"

namespace qor {

TUIProductShow* UIProductShow = nullptr;

namespace {

using A = TProductAction;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The value is days counted from the base day in the code, and the fraction is floored. For
// example, 2.75 gives two days after the base, and -0.5 gives the day before it.
QDate ToQDate(platform::DateTime value) {
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(value.days)));
}

// The inverse of ToQDate for whole days; the time of day is always zero.
platform::DateTime FromQDate(const QDate& date) {
    return platform::DateTime{static_cast<double>(QDate(1899, 12, 30).daysTo(date))};
}

// The control-centre tool bar, two a row, then the lifecycle actions.
constexpr A kCtlCenterActions[] = {A::actTicketTemplit, A::actSeatEdit,        A::actTicketPrice,
                                   A::actTicketPartition, A::actDivideReservePrivilege, A::actReserveTicket,
                                   A::actReservePrivilege, A::actPrivilegeShow, A::actTicketFace,
                                   A::actMaxSaleTicketNum, A::actSaleClassPrivilege, A::actSaleClass,
                                   A::actOrderTimeInfo,   A::actStatistics};
// Laid out one per row below a separator line, after the two-column grid.
constexpr A kLifecycleActions[] = {A::actSubmitToAudit, A::actAudit,         A::actIssue,
                                   A::actCancelProduct, A::actAllowModify,   A::actOverModify};

// The list's columns, in their order.
constexpr const char* kListColumns[] = {"CNAME",          "PLACENAME",        "HAPPENTIME",
                                        "SSTATUSNAME",    "CALCREATEUSERNAME", "CALCHECKUSERNAME",
                                        "CALISSUEUSERNAME", "PRODUCTOWNERGROUPNAME", "PLACEGROUPNAME",
                                        "CHILDCODE"};

// Refills the combo with a blank first item carrying empty data, then one item per row, with
// non-string values shown blank. The previous selection is found again by its data. If it is gone,
// findData gives -1 and max selects the blank item at 0. An inactive table leaves only the blank
// item.
void FillCombo(QComboBox* combo, platform::TClientDataSet& table, const char* key, const char* name) {
    const QString kept = combo->currentData().toString();
    combo->clear();
    combo->addItem(QString(), QString());
    if (table.Active()) {
        const platform::TField& k = table.FieldByName(key);
        const platform::TField& n = table.FieldByName(name);
        for (int r = 1; r <= table.RecordCount(); ++r) {
            const platform::Variant code = table.ValueAt(r, k), text = table.ValueAt(r, n);
            combo->addItem(text.IsString() ? Q(text.GetString()) : QString(),
                           code.IsString() ? Q(code.GetString()) : QString());
        }
    }
    combo->setCurrentIndex(std::max(0, combo->findData(kept)));
}

}  // namespace

TUIProductShow::TUIProductShow(QWidget* parent) : TQORForm(parent) {
    setObjectName("UIProductShow");
    setWindowTitle(QString::fromUtf8("演出管理"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // The module gets this form as its IProductScreen.
    module_ = std::make_unique<TCDProductShow>(static_cast<IProductScreen*>(this));

    // Each entry of ProductActions gets one QAction keyed into actions_. Later code uses
    // actions_.at, which throws for an action that never got an entry here.
    for (const TProductActionInfo& info : ProductActions()) {
        auto* action = new QAction(QString::fromUtf8(info.caption), this);
        action->setObjectName(info.name);
        // An empty hint leaves the action without a tooltip.
        if (*info.hint) action->setToolTip(QString::fromUtf8(info.hint));
        const A which = info.action;
        connect(action, &QAction::triggered, this, [this, which] { RunAction(which); });
        actions_[which] = action;
    }
    actClose_ = new QAction(QString::fromUtf8("关闭"), this);
    actClose_->setObjectName("actClose");
    actClose_->setToolTip(QString::fromUtf8("退出"));
    connect(actClose_, &QAction::triggered, this, &QWidget::close);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Must come before MakeToolBar: the tool bar's toggle shows and hides pnlCtlCenter_, which is
    // set here.
    layout->addWidget(MakeCtlCenter());
    auto* right = new QWidget(this);
    rightLayout_ = new QVBoxLayout(right);
    rightLayout_->setContentsMargins(0, 0, 0, 0);
    rightLayout_->addWidget(MakeToolBar());
    rightLayout_->addWidget(MakeSearchPanel());
    layout->addWidget(right, 1);

    // Forwards each new snap-in context to the module, so later loads and stores run as that
    // operator.
    SnapIn().OnContextChange = [this](platform::TQORCSnapIn&) { SnapInContextChange(); };
}

TUIProductShow::~TUIProductShow() {
    if (UIProductShow == this) UIProductShow = nullptr;
    // The grid goes before the module whose list it shows.
    delete grid_;
    grid_ = nullptr;
}

QWidget* TUIProductShow::MakeCtlCenter() {
    auto* panel = new QFrame(this);
    panel->setObjectName("pnlCtlCenter");
    panel->setFrameShape(QFrame::StyledPanel);
    pnlCtlCenter_ = panel;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* title = new QLabel(QString::fromUtf8("控制中心"), panel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto make = [panel](QAction* action) {
        auto* button = new QToolButton(panel);
        button->setDefaultAction(action);
        // Uses the action's name minus its first three characters; for example, actAudit gives
        // tbnAudit.
        button->setObjectName(QString("tbn") + action->objectName().mid(3));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return button;
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    int i = 0;
    for (A action : kCtlCenterActions) {
        // Index i goes to row i / 2 and column i % 2. The fourteen actions fill seven rows, and
        // the thirteenth (i = 12) lands at row 6, column 0.
        grid->addWidget(make(actions_.at(action)), i / 2, i % 2);
        ++i;
    }
    layout->addLayout(grid);
    auto* line = new QFrame(panel);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    for (A action : kLifecycleActions) layout->addWidget(make(actions_.at(action)));
    layout->addStretch(1);
    panel->setFixedWidth(200);
    return panel;
}

QWidget* TUIProductShow::MakeToolBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName("tbProduct");
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto button = [bar, layout](QAction* action, const char* name) {
        auto* b = new QToolButton(bar);
        b->setDefaultAction(action);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        layout->addWidget(b);
        return b;
    };
    // Turns the button into a split button: a click runs its own action, while the arrow opens a
    // menu of the listed actions.
    auto withMenu = [this](QToolButton* b, std::initializer_list<A> items) {
        auto* menu = new QMenu(b);
        for (A a : items) menu->addAction(actions_.at(a));
        b->setMenu(menu);
        b->setPopupMode(QToolButton::MenuButtonPopup);
    };
    withMenu(button(actions_.at(A::actAdd), "tbnAdd"), {A::actAdd, A::actModifiy, A::actCopy, A::actDel});
    button(actions_.at(A::actModifiy), "tbnModify");
    button(actions_.at(A::actDel), "tbnDel");
    button(actions_.at(A::actSubsidy), "tbnSubsidy");
    withMenu(button(actions_.at(A::actLookup), "tbnLookup"), {A::actLookup, A::actProductIntro});
    button(actions_.at(A::actBatchModify), "tbnBatchModify");
    button(actions_.at(A::actRetrieve), "tbnRetrieve");
    tbnCtlCenter_ = new QToolButton(bar);
    tbnCtlCenter_->setObjectName("tbnCtlCenter");
    tbnCtlCenter_->setText(QString::fromUtf8("控制中心"));
    tbnCtlCenter_->setCheckable(true);
    tbnCtlCenter_->setChecked(true);
    // The button starts checked, matching the panel, which is visible at first.
    connect(tbnCtlCenter_, &QToolButton::toggled, this, [this](bool down) { pnlCtlCenter_->setVisible(down); });
    layout->addWidget(tbnCtlCenter_);
    button(actions_.at(A::actExportExcel), "tbnExport");
    button(actions_.at(A::actHelp), "tbnHelp");
    button(actClose_, "tbnClose");
    layout->addStretch(1);
    return bar;
}

QWidget* TUIProductShow::MakeSearchPanel() {
    auto* panel = new QFrame(this);
    panel->setObjectName("pnlSearch");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 4, 6, 4);
    auto label = [panel](const char* text) { return new QLabel(QString::fromUtf8(text), panel); };

    edProductName_ = new QLineEdit(panel);
    edProductName_->setObjectName("edProductName");
    edProductName_->setMaxLength(10);
    cbProductClass_ = new QComboBox(panel);
    cbProductClass_->setObjectName("cbProductClass");
    edPlace_ = new platform::TQORDBLooupComboBoxListBoxEdit(panel);
    edPlace_->setObjectName("edPlace");
    connect(edPlace_, &platform::TQORDBLooupComboBoxListBoxEdit::EnsureClick, this, &TUIProductShow::PlaceEnsureClick);
    cbPlace_ = new QComboBox(panel);
    cbPlace_->setObjectName("cbPlace");
    lblPlaceTo_ = label("～");
    deBegin_ = new QDateEdit(panel);
    deBegin_->setObjectName("deBeginTime");
    deEnd_ = new QDateEdit(panel);
    deEnd_->setObjectName("deEndTime");
    for (QDateEdit* d : {deBegin_, deEnd_}) {
        d->setDisplayFormat("yyyy-MM-dd");
        d->setCalendarPopup(true);
        d->setMinimumWidth(120);
    }
    cbStatus_ = new QComboBox(panel);
    cbStatus_->setObjectName("cbStatus");
    btnRetrieve_ = new QPushButton(QString::fromUtf8("查询"), panel);
    btnRetrieve_->setObjectName("btnRetrieve");
    btnRetrieve_->setDefault(true);
    btnRetrieve_->setAutoDefault(true);
    // The search button and Return in the name field trigger the retrieve action rather than
    // searching directly, so both go through RunAction and its PushSearch.
    connect(btnRetrieve_, &QPushButton::clicked, actions_.at(A::actRetrieve), &QAction::trigger);
    btnReset_ = new QPushButton(QString::fromUtf8("重置"), panel);
    btnReset_->setObjectName("btnReset");
    connect(btnReset_, &QPushButton::clicked, actions_.at(A::actReset), &QAction::trigger);
    connect(edProductName_, &QLineEdit::returnPressed, actions_.at(A::actRetrieve), &QAction::trigger);

    grid->addWidget(label("名    称："), 0, 0);
    grid->addWidget(edProductName_, 0, 1);
    grid->addWidget(label("分    类："), 0, 2);
    grid->addWidget(cbProductClass_, 0, 3);
    grid->addWidget(label("上演剧院："), 0, 4);
    grid->addWidget(edPlace_, 0, 5);
    grid->addWidget(cbPlace_, 0, 6);
    grid->addWidget(lblPlaceTo_, 0, 7);
    grid->addWidget(label("起止时间："), 1, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(deBegin_, 1);
    dates->addWidget(label("～"));
    dates->addWidget(deEnd_, 1);
    grid->addLayout(dates, 1, 1, 1, 3);
    grid->addWidget(label("状    态："), 1, 4);
    grid->addWidget(cbStatus_, 1, 5);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRetrieve_);
    buttons->addWidget(btnReset_);
    grid->addLayout(buttons, 1, 6, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    return panel;
}

void TUIProductShow::SnapInContextChange() { module_->SetContext(SnapIn().Context()); }

void TUIProductShow::showEvent(QShowEvent* event) {
    TQORForm::showEvent(event);
    // FormShow runs once, on the first show that does not come from the window system; later shows
    // only reach the base handler.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    // Only a top-level window is maximized; when embedded, the form keeps the size its parent
    // gives it.
    if (isWindow()) setWindowState(windowState() | Qt::WindowMaximized);
    FormShow();
}

void TUIProductShow::FormShow() {
    cbPlace_->hide();
    lblPlaceTo_->hide();
    // A failed Initialize is reported but the form carries on. The combos, search sync and sorting
    // each check whether their dataset is active.
    try {
        module_->Initialize();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), kProductErrorCaption);
    }
    FillChoices();
    edPlace_->SetListSource(&module_->cdsPlace, "PLACECODE", "CNAME");
    PullSearch();

    // The grid is created here rather than in the constructor, so grid_ stays null until the first
    // show. RunAction and the destructor allow for that.
    grid_ = new platform::TQORDBGridEx(this);
    grid_->setObjectName("dbgProduct");
    std::vector<platform::TDataSetColumn> columns;
    for (const char* name : kListColumns) {
        platform::TDataSetColumn column{name, {}, {}};
        if (std::string(name) == "HAPPENTIME")
            column.format = [](const platform::Variant& v) {
                return v.IsDateTime() ? Q(FormatDateTime("yyyy-mm-dd hh:nn", v.GetDateTime())) : QString();
            };
        columns.push_back(column);
    }
    grid_->SetDataSet(&module_->cdsProduct);
    grid_->SetColumns(columns);
    // One width per entry of kListColumns, in the same order.
    const int widths[] = {260, 150, 130, 90, 130, 130, 130, 120, 120, 80};
    for (int c = 0; c < static_cast<int>(std::size(widths)); ++c) grid_->setColumnWidth(c, widths[c]);
    rightLayout_->addWidget(grid_, 1);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateActions(); });

    // The latest performance first.
    auto& list = module_->cdsProduct;
    if (list.Active()) {
        try {
            // The list is sorted on HAPPENTIME, and the grid's header marks that column before the
            // cursor moves to the first row.
            platform::SortDesc("HAPPENTIME", list);
            grid_->SetSortedColumn(grid_->FindItemField("HAPPENTIME"));
            list.First();
        } catch (const std::exception& e) {
            platform::ShowErrorMessage(e.what(), kProductErrorCaption);
        }
    }
    UpdateActions();
}

void TUIProductShow::FillChoices() {
    FillCombo(cbProductClass_, module_->cdsProductClass, "PRODUCTCLASSCODE", "CNAME");
    FillCombo(cbStatus_, module_->cdsStatus, "StatusCode", "Status");
    FillCombo(cbPlace_, module_->cdsPlace, "PLACECODE", "CNAME");
}

// Edit is entered only from browse, so a row already being edited or inserted is filled as it
// stands. The place code is not copied from the edit's text: PlaceEnsureClick sets it, and this
// step only clears it.
void TUIProductShow::PushSearch() {
    auto& search = module_->cdsSearch;
    if (!search.Active()) return;
    if (search.State() == platform::dsBrowse) search.Edit();
    search.FieldByName("ProductName").SetAsString(edProductName_->text().toStdString());
    search.FieldByName("ProductClassCode").SetAsString(cbProductClass_->currentData().toString().toStdString());
    // A place edit emptied by hand drops the place.
    if (edPlace_->text().isEmpty()) search.FieldByName("PlaceCODE").SetAsString("");
    search.FieldByName("BHappenTime").SetAsDateTime(FromQDate(deBegin_->date()));
    search.FieldByName("EHappenTime").SetAsDateTime(FromQDate(deEnd_->date()));
    search.FieldByName("StatusCode").SetAsString(cbStatus_->currentData().toString().toStdString());
    search.Post();
}

// A null date shows today, and an unknown class or status selects the blank item. The place is not
// pulled back into its edit.
void TUIProductShow::PullSearch() {
    auto& search = module_->cdsSearch;
    if (!search.Active()) return;
    edProductName_->setText(Q(search.FieldByName("ProductName").AsString()));
    cbProductClass_->setCurrentIndex(std::max(0, cbProductClass_->findData(Q(search.FieldByName("ProductClassCode").AsString()))));
    cbStatus_->setCurrentIndex(std::max(0, cbStatus_->findData(Q(search.FieldByName("StatusCode").AsString()))));
    for (auto [field, edit] : {std::pair{"BHappenTime", deBegin_}, std::pair{"EHappenTime", deEnd_}}) {
        const platform::TField& f = search.FieldByName(field);
        edit->setDate(f.IsNull() ? QDate::currentDate() : ToQDate(f.AsDateTime()));
    }
}

// Copies the current row of cdsPlace, the edit's list source, into the first search row as the
// place filter.
void TUIProductShow::PlaceEnsureClick() {
    auto& search = module_->cdsSearch;
    search.First();
    if (search.State() == platform::dsBrowse) search.Edit();
    search.FieldByName("PlaceCODE").SetAsString(module_->cdsPlace.FieldByName("PLACECODE").AsString());
    search.Post();
}

// The order is fixed. A retrieve pushes the widgets into cdsSearch before Execute, while a reset
// runs Execute first and then pulls the cleared values back and settles cdsSearch in browse. An
// exception from any step is shown, and UpdateActions still runs.
void TUIProductShow::RunAction(TProductAction action) {
    // While an action runs (a dialog typing a new row or editing one) the grid
    // leaves the list's cursor alone: the focus coming back to a list without
    // a current row would take its first row, dropping the new one and
    // handing that performance to the dialog. Afterwards it shows the cursor's row.
    struct GridFollowsCursorOnly {
        platform::TQORDBGridEx* grid;
        ~GridFollowsCursorOnly() {
            // Runs on every way out of RunAction, so the grid follows the selection again even
            // after an exception.
            if (grid) grid->Model().SetSelectionModel(grid->selectionModel());
        }
    } hold{grid_};
    // Detaching the model's selection model stops grid focus changes from moving the list's cursor
    // while the action runs.
    if (grid_) grid_->Model().SetSelectionModel(nullptr);
    try {
        if (action == A::actRetrieve) PushSearch();
        module_->Execute(action);
        if (action == A::actReset) {
            PullSearch();
            module_->cdsSearch.CheckBrowseMode();
        }
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), kProductErrorCaption);
    }
    UpdateActions();
}

void TUIProductShow::UpdateActions() {
    for (auto& [which, action] : actions_) {
        const bool enabled = module_->ActionEnabled(which);
        // A need text is passed only when the action is disabled; an enabled action gets an empty
        // one.
        platform::SetEnabledWithNeed(action, enabled, enabled ? std::string() : module_->ActionNeed(which));
        action->setVisible(module_->ActionVisible(which));
    }
    // Buttons outside a tool bar do not follow their action's visibility.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (QAction* action = button->defaultAction()) button->setVisible(action->isVisible());
}

void TUIProductShow::SetBusy(bool busy) {
    // Qt stacks override cursors, so every SetBusy(true) needs a matching SetBusy(false), or the
    // wait cursor stays.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TUIProductShow::ResetPlaceEdit() { edPlace_->SetKeyEdit(""); }

void TUIProductShow::ShowMapSectionEditor(const std::string& contextText, const std::string& productCode,
                                          const std::string& mapCode) {
    // The editor has no parent and is created only when none is open. It is run modally, and
    // deleted and forgotten once exec returns.
    if (!UIMapSectionShow) UIMapSectionShow = new TUIMapSectionShow();
    TUIMapSectionShow* editor = UIMapSectionShow;
    editor->SnapIn().SetContext(contextText);
    editor->SetProductCode(productCode);
    editor->SetMapCode(mapCode);
    editor->setWindowState(editor->windowState() | Qt::WindowMaximized);
    editor->exec();
    delete editor;
    UIMapSectionShow = nullptr;
}

}  // namespace qor

QOR_SCREEN_FORM(qor::TUIProductShow, qor::UIProductShow)
