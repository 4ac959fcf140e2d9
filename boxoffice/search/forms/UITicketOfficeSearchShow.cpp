/*
 * Builds the performance search dialog and keeps its controls and its TCDTicketOfficeSearchShow
 * module in step in both directions. User edits pass through Connect's handlers into module calls
 * wrapped by Run, which shows any std::exception as an error and then re-evaluates the OK button.
 * The module calls back through the ISearchShowView methods to refill the lists, dates, owner
 * choices and place edit. While those callbacks write to controls, filling_ is raised so that the
 * change signals they emit are not sent back to the module. The grid shows the module's cdsProduct
 * through a data-set table model, and the introduction tab follows its current row.
 */
#include "UITicketOfficeSearchShow.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "Clock.h"
#include "DataSetTableModel.h"
#include "FormatUtils.h"
#include "QORDialog.h"
#include "UIProductInfoShow.h"
#include "ValueConvert.h"

namespace qor {

using platform::Variant;

// Set by TicketOfficeSearchShow. The destructor resets it only when it names the instance being
// destroyed.
TUITicketOfficeSearchShow* UITicketOfficeSearchShow = nullptr;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// A null field gives a default-constructed, invalid QDate. Otherwise only the date part of the
// stored date-time is kept.
QDate ToQDate(const platform::TField& field) {
    if (field.IsNull()) return {};
    const DateTimeParts p = DecodeDateTime(field.AsDateTime());
    return QDate(p.year, p.month, p.day);
}

// A drop-down of a brief list: an empty entry ("any") first, then name with code.
void FillBrief(QComboBox* box, platform::TClientDataSet& ds, const char* codeField, const std::string& current) {
    box->clear();
    // The empty first entry carries empty data, so CurrentCode returns an empty code for it, which
    // the handlers turn into a null condition.
    box->addItem(QString(), QString());
    if (ds.Active()) {
        const platform::TField& name = ds.FieldByName("CNAME");
        const platform::TField& code = ds.FieldByName(codeField);
        // Records are read by number, from 1 through RecordCount inclusive.
        for (int recNo = 1; recNo <= ds.RecordCount(); ++recNo)
            box->addItem(Q(platform::VariantToText(ds.ValueAt(recNo, name))),
                         Q(platform::VariantToText(ds.ValueAt(recNo, code))));
    }
    // findData gives -1 when the code is not listed or the data set is inactive, and max turns
    // that into 0, the empty entry. For example, a current code that is the second listed record
    // selects index 2, because index 0 is the empty entry.
    box->setCurrentIndex(std::max(0, box->findData(Q(current))));
}

std::string CurrentCode(const QComboBox* box) { return S(box->currentData().toString()); }

}  // namespace

TUITicketOfficeSearchShow::TUITicketOfficeSearchShow(QWidget* parent)
    : QDialog(parent), module_(std::make_unique<TCDTicketOfficeSearchShow>()) {
    CDTicketOfficeSearchShow = module_.get();
    module_->SetView(this);
    // A context change on the snap-in is passed straight to the module.
    snapIn_.OnContextChange = [this](platform::TQORCSnapIn& sender) { module_->SetContext(sender.Context()); };
    setWindowTitle(QStringLiteral("演出售票 - 选择演出"));
    BuildLayout();
    Connect();
    resize(1040, 640);
    // Centres the form on the primary screen's available area. With no screen, the position is
    // left as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // OK starts enabled or disabled as actOkUpdate says, before any search.
    UpdateActions();
}

TUITicketOfficeSearchShow::~TUITicketOfficeSearchShow() {
    // Detaches the model from cdsProduct while the module that owns that data set still exists.
    // module_ is destroyed after this body, but model_, as a child QObject, is deleted later by
    // the QObject base.
    model_->SetDataSet(nullptr);
    module_->SetView(nullptr);
    if (CDTicketOfficeSearchShow == module_.get()) CDTicketOfficeSearchShow = nullptr;
    if (UITicketOfficeSearchShow == this) UITicketOfficeSearchShow = nullptr;
}

void TUITicketOfficeSearchShow::BuildLayout() {
    auto* conditions = new QFrame(this);
    conditions->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(conditions);
    auto label = [conditions](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), conditions);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    dtpFromDate_ = new QDateEdit(conditions);
    dtpToDate_ = new QDateEdit(conditions);
    for (QDateEdit* edit : {dtpFromDate_, dtpToDate_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setMinimumWidth(130);
    }
    auto* tilde = new QLabel(QStringLiteral("～"), conditions);
    tilde->setAlignment(Qt::AlignCenter);
    edtPlace_ = new QComboBox(conditions);
    // Editable with NoInsert: typing filters the completer popup by substring, ignoring case, but
    // never adds the typed text as an item. The text is resolved to a place in PlaceTyped.
    edtPlace_->setEditable(true);
    edtPlace_->setInsertPolicy(QComboBox::NoInsert);
    edtPlace_->completer()->setFilterMode(Qt::MatchContains);
    edtPlace_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    edtPlace_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    edtPlace_->lineEdit()->setPlaceholderText(QStringLiteral("输入剧场名称"));
    edtPlace_->setMinimumWidth(220);
    // Holds the place list with its empty first entry and is hidden by PrepareShow. ListsChanged
    // copies its entries after the empty one into edtPlace_, so item i here is item i-1 there.
    DBComb_PlaceCode_ = new QComboBox(conditions);
    cbProductClass_ = new QComboBox(conditions);
    cbCity_ = new QComboBox(conditions);
    cbOwnerCode_ = new QComboBox(conditions);
    for (QComboBox* box : {cbProductClass_, cbCity_}) box->setMinimumWidth(130);
    cbOwnerCode_->setMinimumWidth(220);
    btnRetrieve_ = new QPushButton(QStringLiteral("查询"), conditions);
    btnReset_ = new QPushButton(QStringLiteral("重置"), conditions);
    // With auto-default off, Enter in a condition field does not press these buttons; btnOk_ is
    // the dialog's default.
    for (QPushButton* b : {btnRetrieve_, btnReset_}) b->setAutoDefault(false);

    grid->addWidget(label("上演时间"), 0, 0);
    grid->addWidget(dtpFromDate_, 0, 1);
    grid->addWidget(tilde, 0, 2);
    grid->addWidget(dtpToDate_, 0, 3);
    grid->addWidget(label("所属剧场"), 0, 4);
    grid->addWidget(edtPlace_, 0, 5);
    grid->addWidget(DBComb_PlaceCode_, 0, 6);
    grid->addWidget(btnRetrieve_, 0, 7);
    grid->addWidget(label("分类"), 1, 0);
    grid->addWidget(cbProductClass_, 1, 1);
    grid->addWidget(label("所属城市"), 1, 2);
    grid->addWidget(cbCity_, 1, 3);
    grid->addWidget(label("所属票务中心"), 1, 4);
    grid->addWidget(cbOwnerCode_, 1, 5);
    grid->addWidget(btnReset_, 1, 7);
    grid->setColumnStretch(5, 1);

    pcMain_ = new QTabWidget(this);
    grdProduct_ = new QTableView(pcMain_);
    grdProduct_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdProduct_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdProduct_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdProduct_->setAlternatingRowColors(true);
    grdProduct_->verticalHeader()->setVisible(false);
    grdProduct_->verticalHeader()->setDefaultSectionSize(grdProduct_->fontMetrics().height() + 10);
    grdProduct_->horizontalHeader()->setStretchLastSection(true);
    grdProduct_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    model_ = new platform::TDataSetTableModel(this);
    std::vector<platform::TDataSetColumn> columns;
    for (const TProductColumn& c : kProductColumns) {
        // Field name and caption come from kProductColumns. The formatter stays empty except for
        // HAPPENTIME.
        platform::TDataSetColumn column{c.FieldName, QString::fromUtf8(c.Caption), {}};
        if (std::string_view(c.FieldName) == "HAPPENTIME")
            column.format = [](const Variant& v) {
                // Non-date values, null included, show empty; a date-time shows to the minute,
                // without seconds.
                return v.IsDateTime() ? Q(FormatDateTime("yyyy-mm-dd hh:nn", v.GetDateTime())) : QString();
            };
        columns.push_back(std::move(column));
    }
    model_->SetColumns(std::move(columns));
    // The model reads the module-owned cdsProduct directly; the destructor clears this pointer
    // again.
    model_->SetDataSet(&module_->cdsProduct);
    grdProduct_->setModel(model_);
    // The view creates its selection model only in setModel, so this call has to come after it.
    model_->SetSelectionModel(grdProduct_->selectionModel());
    // Widths are applied by index, so the model's column order must stay the order of
    // kProductColumns.
    for (int i = 0; i < static_cast<int>(std::size(kProductColumns)); ++i)
        grdProduct_->setColumnWidth(i, kProductColumns[i].Width);
    pcMain_->addTab(grdProduct_, QStringLiteral("演出查询"));

    auto* intro = new QWidget(pcMain_);
    auto* introLayout = new QVBoxLayout(intro);
    edtIntroName_ = new QLineEdit(intro);
    edtIntroName_->setReadOnly(true);
    memIntro_ = new QPlainTextEdit(intro);
    memIntro_->setReadOnly(true);
    introLayout->addWidget(edtIntroName_);
    introLayout->addWidget(memIntro_, 1);
    // Added second, so this is tab index 1, the index SetProductIntroVisible shows or hides.
    pcMain_->addTab(intro, QStringLiteral("演出介绍"));

    btn_ProductIntro_ = new QPushButton(QStringLiteral("演出介绍(网页)"), this);
    btn_ProductIntro_->setAutoDefault(false);
    btnOk_ = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("关闭"), this);
    btnCancel_->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btn_ProductIntro_);
    bottom->addStretch();
    bottom->addWidget(btnOk_);
    bottom->addWidget(btnCancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addWidget(pcMain_, 1);
    layout->addLayout(bottom);
}

void TUITicketOfficeSearchShow::Connect() {
    // Returns a slot bound to one condition field, so both date edits share the checks for
    // filling_ and for invalid dates. The date is passed as a date-only value.
    auto dateField = [this](const char* field) {
        return [this, field](const QDate& date) {
            if (filling_ || !date.isValid()) return;
            Run([&] { module_->SetConditionValue(field, Variant(EncodeDate(date.year(), date.month(), date.day()))); });
        };
    };
    connect(dtpFromDate_, &QDateEdit::dateChanged, this, dateField("FROMDATE"));
    connect(dtpToDate_, &QDateEdit::dateChanged, this, dateField("TODATE"));
    // An empty code from the blank entry becomes a null Variant, which clears the condition
    // instead of matching an empty code.
    connect(cbProductClass_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        const std::string code = CurrentCode(cbProductClass_);
        Run([&] { module_->SetConditionValue("PRODUCTCLASSCODE", code.empty() ? Variant() : Variant(code)); });
    });
    connect(cbCity_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        const std::string code = CurrentCode(cbCity_);
        // The city goes through SetCityCode, not the generic condition setter, and an empty code
        // is passed as it is.
        Run([&] { module_->SetCityCode(code); });
    });
    // activated covers a choice from the list or popup; editingFinished covers Enter and leaving
    // the field. Both paths end in PlaceTyped.
    connect(edtPlace_, &QComboBox::activated, this, [this] { PlaceTyped(); });
    connect(edtPlace_->lineEdit(), &QLineEdit::editingFinished, this, [this] { PlaceTyped(); });
    connect(DBComb_PlaceCode_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        const std::string code = CurrentCode(DBComb_PlaceCode_);
        Run([&] { module_->SetConditionValue("PLACECODE", code.empty() ? Variant() : Variant(code)); });
    });
    // Passes the index, not the code. OwnerChoicesChanged fills the box in the order of
    // OwnerChoices, so the positions match.
    connect(cbOwnerCode_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_) return;
        Run([&] { module_->SetOwnerIndex(index); });
    });
    connect(btnRetrieve_, &QPushButton::clicked, this, [this] { Run([this] { module_->actRetrieveExecute(); }); });
    connect(btnReset_, &QPushButton::clicked, this, [this] { Run([this] { module_->actResetExecute(); }); });
    connect(btnOk_, &QPushButton::clicked, this, [this] { ChooseOk(); });
    // A double-click takes the same path as OK, including its enable check.
    connect(grdProduct_, &QTableView::doubleClicked, this, [this] { ChooseOk(); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_ProductIntro_, &QPushButton::clicked, this, [this] { Run([this] { module_->actProductInfoExecute(); }); });
    // After the model resets, the OK state and the introduction tab are recomputed from the new
    // rows.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        UpdateActions();
        RefreshIntroTab();
    });
    connect(grdProduct_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { RefreshIntroTab(); });
    connect(model_, &platform::TDataSetTableModel::cursorError, this,
            [](const QString& message) { platform::ShowErrorMessage(S(message), platform::kCaptionError); });
}

// Only std::exception is caught. UpdateActions runs after success and after failure alike.
void TUITicketOfficeSearchShow::Run(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
    UpdateActions();
}

void TUITicketOfficeSearchShow::UpdateActions() { btnOk_->setEnabled(module_->actOkUpdate()); }

void TUITicketOfficeSearchShow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system and are skipped, so FormShow runs only
    // when the program itself shows the form.
    if (event->spontaneous()) return;
    Run([this] { module_->FormShow(); });
    grdProduct_->setFocus();
}

void TUITicketOfficeSearchShow::ChooseOk() {
    // Checked again here because a double-click on the grid reaches this method even while btnOk_
    // is disabled.
    if (!module_->actOkUpdate()) return;
    bool chosen = false;
    // accept runs only when actOkExecute returns true. A false result or an exception leaves the
    // dialog open.
    Run([&] { chosen = module_->actOkExecute(); });
    if (chosen) accept();
}

void TUITicketOfficeSearchShow::PlaceTyped() {
    if (filling_) return;
    const QString typed = edtPlace_->currentText();
    std::string found;
    // The module maps the typed text to the place name to show.
    Run([&] { found = module_->SelectPlaceByName(S(typed)); });
    const QString shown = Q(found);
    // The edit is rewritten only when it differs from the module's answer, under filling_ so that
    // the signals this raises are ignored. An empty answer clears the edit.
    if (edtPlace_->currentText() != shown) {
        filling_ = true;
        edtPlace_->setEditText(shown);
        filling_ = false;
    }
}

void TUITicketOfficeSearchShow::RefreshIntroTab() {
    auto& products = module_->cdsProduct;
    // Reads the data set's current record, so the tab follows the current row. An inactive or
    // empty data set clears both fields.
    const bool row = products.Active() && !products.IsEmpty();
    edtIntroName_->setText(row ? Q(products.FieldByName("CNAME").AsString()) : QString());
    memIntro_->setPlainText(row ? Q(products.FieldByName("PRODUCTINTRO").AsString()) : QString());
}

// --- what the module asks ----------------------------------------------------------

void TUITicketOfficeSearchShow::PrepareShow() {
    DBComb_PlaceCode_->hide();
    // Clears the minimized, maximized and full-screen flags, so the form comes up at its normal
    // size.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void TUITicketOfficeSearchShow::SetProductIntroVisible(bool visible) {
    btn_ProductIntro_->setVisible(visible);
    pcMain_->setTabVisible(1, visible);
}

void TUITicketOfficeSearchShow::ListsChanged() {
    // Raised for the whole refill, because clear, addItem and setCurrentIndex all emit
    // currentIndexChanged, which would otherwise send every intermediate value to the module.
    filling_ = true;
    auto& condition = module_->cdsCondition;
    FillBrief(cbProductClass_, module_->cdsProductClassBrief, "PRODUCTCLASSCODE",
              condition.FieldByName("PRODUCTCLASSCODE").AsString());
    FillBrief(cbCity_, module_->cdsCityBrief, "CITYCODE", condition.FieldByName("CITYCODE").AsString());
    const std::string place = condition.FieldByName("PLACECODE").AsString();
    FillBrief(DBComb_PlaceCode_, module_->cdsPlaceBrief, "PLACECODE", place);
    // Read before clear, since clearing the combo also empties its edit text.
    const QString typed = edtPlace_->currentText();
    edtPlace_->clear();
    // Starts at 1 to skip the empty entry.
    for (int i = 1; i < DBComb_PlaceCode_->count(); ++i)
        edtPlace_->addItem(DBComb_PlaceCode_->itemText(i), DBComb_PlaceCode_->itemData(i));
    // With no place code the edit is emptied. With a listed code it shows that place's name. With
    // a code that is not in the list, the text typed before the refill is kept.
    const int placeIndex = place.empty() ? -1 : edtPlace_->findData(Q(place));
    edtPlace_->setCurrentIndex(placeIndex);
    edtPlace_->setEditText(placeIndex >= 0 ? edtPlace_->itemText(placeIndex) : (place.empty() ? QString() : typed));
    filling_ = false;
}

void TUITicketOfficeSearchShow::OwnerChoicesChanged() {
    filling_ = true;
    cbOwnerCode_->clear();
    for (const TOwnerChoice& choice : module_->OwnerChoices()) cbOwnerCode_->addItem(Q(choice.Name), Q(choice.Code));
    cbOwnerCode_->setCurrentIndex(module_->OwnerIndex());
    filling_ = false;
}

// Dates are written under filling_. The flag is dropped before ListsChanged, which raises it again
// itself.
void TUITicketOfficeSearchShow::ConditionChanged() {
    filling_ = true;
    auto& condition = module_->cdsCondition;
    dtpFromDate_->setDate(ToQDate(condition.FieldByName("FROMDATE")));
    dtpToDate_->setDate(ToQDate(condition.FieldByName("TODATE")));
    filling_ = false;
    ListsChanged();
}

void TUITicketOfficeSearchShow::ClearPlaceEdit() {
    filling_ = true;
    edtPlace_->setCurrentIndex(-1);
    edtPlace_->setEditText(QString());
    // Index 0 is the empty entry, so both place controls show no place. The module is not told of
    // this change.
    DBComb_PlaceCode_->setCurrentIndex(0);
    filling_ = false;
}

void TUITicketOfficeSearchShow::SetBusy(bool busy) {
    // Each true pushes an override cursor and each false pops one, so calls must come in pairs or
    // the wait cursor stays.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TUITicketOfficeSearchShow::ShowProductInfo(const TProductInfoRequest& request) {
    // The dialog lives on the stack for the duration of exec, and the global points at it only
    // while exec runs.
    TUIProductInfoShow dialog(request, this);
    UIProductInfoShow = &dialog;
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.exec();
    UIProductInfoShow = nullptr;
}

// --- the one instance ------------------------------------------------------------

TUITicketOfficeSearchShow& TicketOfficeSearchShow() {
    // Made on the first call, with no parent, and connected to aboutToQuit then. A form freed
    // earlier is made again on the next call, which adds another aboutToQuit connection; deleting
    // the null pointer at quit does nothing.
    if (!UITicketOfficeSearchShow) {
        UITicketOfficeSearchShow = new TUITicketOfficeSearchShow();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreeTicketOfficeSearchShow(); });
    }
    return *UITicketOfficeSearchShow;
}

// The destructor resets the global, so a second call deletes a null pointer and does nothing.
void FreeTicketOfficeSearchShow() { delete UITicketOfficeSearchShow; }

}  // namespace qor
