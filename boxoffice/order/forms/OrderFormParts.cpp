/*
 * Builds and wires the widget parts shared by the order dialogs: the order summary grid, the print
 * options, the member search page, the seat grid, and actions tied to buttons. It also converts
 * between std::string and QString, selects combo items by key, fills the sale-class list and picks
 * its default. It copies a chosen member into the client row and holds line edits to a text limit
 * kept in Qt dynamic properties. Several helpers read the global TicketOfficeShowDM and do nothing
 * or return empty while it is null. Widgets are created with parents, so Qt owns them.
 */
#include "OrderFormParts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>

#include <memory>
#include <optional>

#include "ClientFieldBinder.h"
#include "CDTicketOfficeOrderShow.h"
#include "DataSetTableModel.h"
#include "QORError.h"
#include "StringUtils.h"
#include "TextSizes.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"
#include "VirtualStringTreeView.h"
#include "swipecard.h"

namespace qor::order_forms {

using platform::TClientDataSet;
using platform::Variant;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string S(const QString& text) { return text.toStdString(); }

// Gives the selected item's data as the key, or empty text with no selection.
std::string Key(const QComboBox* box) {
    return box->currentIndex() < 0 ? std::string() : S(box->currentData().toString());
}

// An empty key clears the selection, and an unknown key does too, since findData gives -1.
void SelectKey(QComboBox* box, const std::string& key) { box->setCurrentIndex(key.empty() ? -1 : box->findData(Q(key))); }

QLabel* Caption(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

// Prefers the code of the ordinary policy when the list has one, else the code on the list's
// current row. It is empty without the module or without rows.
std::string DefaultSaleClass() {
    if (!TicketOfficeShowDM) return {};
    TClientDataSet& list = TicketOfficeShowDM->cdsSaleClass;
    if (!list.Active() || list.IsEmpty()) return {};
    std::string policy = list.FieldByName("SALECLASSCODE").AsString();
    const Variant ordinary = list.Lookup("CNAME", {Variant(std::string(kOrdinaryPolicyName))}, "SALECLASSCODE");
    if (ordinary.IsString() && !ordinary.GetString().empty()) policy = ordinary.GetString();
    return policy;
}

// The selected key is kept across the refill. Signals are blocked so the refill does not reach
// handlers as if the clerk had chosen.
void FillSaleClassBox(QComboBox* box) {
    if (!TicketOfficeShowDM) return;
    const std::string key = Key(box);
    // Reading the view row by row keeps the list's cursor where it is.
    box->blockSignals(true);
    FillList(box, TicketOfficeShowDM->cdsSaleClass, "SALECLASSCODE", "LISTSALECLASS");
    SelectKey(box, key);
    box->blockSignals(false);
}

// Gives the same font, bold and three points larger.
QFont BigFont(const QFont& base) {
    QFont big = base;
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    return big;
}

// Row 0 holds the code and time, row 1 the product across three columns, and row 2 the count and
// the amount followed by 元. The caller fills the returned labels.
TOrderInfoLabels BuildOrderInfo(QWidget* body) {
    TOrderInfoLabels l{};
    l.orderCode = new QLabel(body);
    l.product = new QLabel(body);
    l.product->setWordWrap(true);
    l.orderTime = new QLabel(body);
    l.seatCount = new QLabel(body);
    l.amount = new QLabel(body);
    const QFont big = BigFont(l.amount->font());
    l.seatCount->setFont(big);
    l.amount->setFont(big);
    l.amount->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Room for a large amount whatever the layout last measured.
    l.amount->setMinimumWidth(120);
    l.grid = new QGridLayout(body);
    l.grid->addWidget(Caption("订单号：", body), 0, 0);
    l.grid->addWidget(l.orderCode, 0, 1);
    l.grid->addWidget(Caption("订单时间：", body), 0, 2);
    l.grid->addWidget(l.orderTime, 0, 3);
    l.grid->addWidget(Caption("演  出：", body), 1, 0);
    l.grid->addWidget(l.product, 1, 1, 1, 3);
    l.grid->addWidget(Caption("总  张  数", body), 2, 0);
    l.grid->addWidget(l.seatCount, 2, 1);
    auto* amount = new QHBoxLayout;
    amount->addWidget(l.amount);
    amount->addWidget(Caption("元", body));
    amount->addStretch();
    l.grid->addWidget(Caption("总  金  额", body), 2, 2);
    l.grid->addLayout(amount, 2, 3);
    l.grid->setColumnStretch(1, 1);
    l.grid->setColumnStretch(3, 1);
    return l;
}

// Discounted price and printing the price are on by default.
TPrintOptions BuildPrintOptions(QWidget* parent) {
    TPrintOptions o{};
    o.group = new QGroupBox(QStringLiteral("打印"), parent);
    o.discounted = new QRadioButton(QStringLiteral("折扣后票价"), o.group);
    o.original = new QRadioButton(QStringLiteral("原价"), o.group);
    o.printPrice = new QCheckBox(QStringLiteral("打印票价"), o.group);
    o.discounted->setChecked(true);
    o.printPrice->setChecked(true);
    auto* layout = new QHBoxLayout(o.group);
    layout->addWidget(o.discounted);
    layout->addWidget(o.original);
    layout->addWidget(o.printPrice);
    return o;
}

// The identity type list's key field is given by the caller, and its box starts hidden. When a
// password label is given, it and the password take row 2 and the list moves to row 3. Otherwise
// the validity label sits at the right of row 1.
TMemberSearchPage BuildMemberSearchPage(QWidget* page, platform::TVirtualStringTree& tree, const char* identTypeKey,
                                        QLabel* passwordLabel, QLineEdit* password) {
    TMemberSearchPage m{};
    m.searchText = new QLineEdit(page);
    m.searchText->setAlignment(Qt::AlignLeft);
    m.criterion = new QComboBox(page);
    m.identType = new QComboBox(page);
    if (TicketOfficeShowDM) {
        FillList(m.criterion, TicketOfficeShowDM->cdsSearchMemIndex, "IndexNum", "IndexName");
        FillList(m.identType, TicketOfficeShowDM->cdsIDTypeBrief, identTypeKey, "IDENTTYPENAME");
    }
    m.identType->hide();
    m.readCard = new QPushButton(QStringLiteral("读卡"), page);
    m.search = new QPushButton(QStringLiteral("查询"), page);
    m.search->setDefault(true);
    m.validMember = new QLabel(QStringLiteral("无效的会员!"), page);
    m.validMember->setStyleSheet(QStringLiteral("color: red;"));
    m.validMember->hide();
    m.list = new platform::TVirtualStringTreeView(tree, page);
    m.list->setMinimumHeight(90);
    // The search text has a row of its own, wide enough for a card number or a name.
    auto* grid = new QGridLayout(page);
    grid->addWidget(Caption("请输入查询内容：", page), 0, 0);
    grid->addWidget(m.searchText, 0, 1, 1, 2);
    grid->addWidget(m.readCard, 0, 3);
    grid->addWidget(m.search, 0, 4);
    grid->addWidget(Caption("请选择查询条件：", page), 1, 0);
    grid->addWidget(m.criterion, 1, 1);
    grid->addWidget(m.identType, 1, 2);
    int row = 2;
    // The password edit is placed only together with its label, so it must be non-null whenever
    // passwordLabel is.
    if (passwordLabel) {
        grid->addWidget(passwordLabel, 2, 0);
        grid->addWidget(password, 2, 1);
        grid->addWidget(m.validMember, 2, 2, 1, 3);
        row = 3;
    } else {
        grid->addWidget(m.validMember, 1, 3, 1, 2);
    }
    grid->addWidget(m.list, row, 0, 1, 5);
    grid->setColumnStretch(2, 1);
    return m;
}

// The button triggers the action and follows its enabled state. `run` is connected with owner as
// context, so it stops when owner is destroyed.
QAction* ButtonAction(QWidget* owner, const char* caption, QPushButton* button, std::function<void()> run) {
    auto* a = new QAction(QString::fromUtf8(caption), owner);
    QObject::connect(a, &QAction::triggered, owner, std::move(run));
    QObject::connect(button, &QPushButton::clicked, a, &QAction::trigger);
    QObject::connect(a, &QAction::changed, button, [button, a] { button->setEnabled(a->isEnabled()); });
    return a;
}

// Qt override cursors stack. Each busy call pushes one and counts it, and each idle call pops one
// only while the count is above zero, so extra idle calls pop nothing.
void SetBusyCursor(int& depth, bool busy) {
    if (busy) {
        ++depth;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (depth > 0) {
        --depth;
        QApplication::restoreOverrideCursor();
    }
}

// Sets the module's member ID, class and fee flag, then calls `taken`. An ID below 1 stops there.
// Otherwise it records the node index, applies the policy, copies the member into the client row
// and, for the loyalty connection, writes the validity text.
const TMemberInfoNodeData* ChooseMemberRow(
    TCDTicketOfficeOrderShow& module, platform::TVirtualNode* node, QLabel* validMember, bool strictId,
    const std::function<void(const TMemberInfoNodeData&, int id)>& taken,
    const std::function<void(const std::string& id, const std::string& classID)>& applyPolicy) {
    const auto* data = platform::TVirtualStringTree::GetNodeData<TMemberInfoNodeData>(node);
    if (!data) return nullptr;
    const std::optional<std::int32_t> parsed = TryStrToInt(data->MemberID);
    // A non-numeric ID such as "A12" throws when strict; otherwise it becomes -1 and the steps
    // after `taken` are skipped.
    if (!parsed && strictId) throw ConvertError("'" + data->MemberID + "' is not a valid integer value");
    const int id = parsed.value_or(-1);
    module.SetMemberID(id);
    module.SetMemberClassID(data->MemberClassID);
    module.SetIsFeeMember(data->IsFeesMember ? "Y" : "N");
    if (taken) taken(*data, id);
    if (id < 1) return data;
    if (TicketOfficeShowImpl) TicketOfficeShowImpl->SetMemberIndex(static_cast<int>(node->Index()));
    // An invalid member still gets the policy call, with "-1" as the ID.
    applyPolicy(data->IsValid ? data->MemberID : "-1", data->MemberClassID);
    CopyMemberToClient(module.cdsClient(), *data);
    if (module.ConnectJexByDB() == kLoyaltyConnection)
        validMember->setText(Q(data->IsFeesMember ? "有效的" + data->MemberClassName : "非储值会员"));
    return data;
}

// The table selects whole rows and cannot be edited, over seven columns; the caller supplies only
// the seat column's caption.
QTableView* MakeSeatGrid(QWidget* parent, platform::TDataSetTableModel& model, const char* seatCaption) {
    auto* grid = new QTableView(parent);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    model.SetColumns({{"SectionName", QStringLiteral("分区"), {}},
                      {"FloorName", QStringLiteral("楼层"), {}},
                      {"RowName", QStringLiteral("排"), {}},
                      {"SEATNO", QString::fromUtf8(seatCaption), {}},
                      {"PRICELEVEL", QStringLiteral("票价等级"), {}},
                      {"Price", QStringLiteral("票价"), {}},
                      {"ISADDITION", QStringLiteral("加座"), {}}});
    grid->setModel(&model);
    return grid;
}

// The member-ID criterion accepts digits only; other criteria get no validator.
void ApplySearchInput(QLineEdit* search, const std::string& criterion) {
    search->setValidator(criterion == kMemberIdSearch
                             ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), search)
                             : nullptr);
    search->setAlignment(Qt::AlignLeft);
}

// Ready when the edit holds one to four characters. Longer text loses its last character and is
// written back, so "12345" becomes "1234" and the result is false.
bool DiscountTextReady(QLineEdit* edit, QString& text) {
    text = edit->text();
    if (text.isEmpty()) return false;
    if (text.size() > 4) {
        text.chop(1);
        // Writing it back comes here again with the shorter text.
        edit->setText(text);
        return false;
    }
    return true;
}

namespace {

// Keeping the caption and limit on the edit lets a later call change them without adding a second
// pair of connections.
constexpr const char* kCaptionProperty = "qorLimitCaption";
constexpr const char* kLimitProperty = "qorLimit";

// The message for `text` in the bound `edit`; empty when it fits or the edit has no limit.
std::string PastLimit(const QLineEdit* edit, const QString& text) {
    return platform::TextTooLong(S(edit->property(kCaptionProperty).toString()),
                                 edit->property(kLimitProperty).toInt(), S(text));
}

}  // namespace

void TellPastLimit(QLineEdit* edit, const char* caption, int limit) {
    const bool bound = edit->property(kLimitProperty).isValid();
    edit->setProperty(kCaptionProperty, QString::fromUtf8(caption));
    edit->setProperty(kLimitProperty, limit);
    // A second call only updates the caption and limit.
    if (bound) return;
    // What the edit held last within its limit, to go back to.
    auto kept = std::make_shared<QString>(edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, kept](const QString& text) {
        // textChanged fires for programmatic setText too, so text set in code within the limit
        // also becomes the fallback.
        if (platform::TextLength(S(text)) <= edit->property(kLimitProperty).toInt()) *kept = text;
    });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, kept](const QString& text) {
        const std::string tooLong = PastLimit(edit, text);
        if (tooLong.empty()) return;
        // setText fires textChanged but not textEdited, so putting the kept text back does not
        // come here again.
        edit->setText(*kept);
        platform::ShowPromptMessage(tooLong, platform::kCaptionInfo);
    });
}

// Text past the limit is not set; a message is shown and the edit keeps its old text.
void FillWithinLimit(QLineEdit* edit, const QString& text) {
    if (const std::string tooLong = PastLimit(edit, text); !tooLong.empty())
        platform::ShowPromptMessage(tooLong, platform::kCaptionInfo);
    else
        edit->setText(text);
}

// Creates a reader only when the caller's pointer is null, reads once, then deletes it and nulls
// the pointer. The next call therefore starts with a new reader.
std::string ReadCardHidden(QWidget* parent, Tswpcard*& swpcard) {
    if (!swpcard) swpcard = new Tswpcard(parent);
    swpcard->Button4Click();
    const std::string cardNo = swpcard->CardNo;
    delete swpcard;
    swpcard = nullptr;
    return cardNo;
}

void CopyMemberToClient(TClientDataSet& client, const TMemberInfoNodeData& member) {
    // All fields are unlocked for the write and made read-only again afterwards, whatever their
    // state was before.
    for (int i = 0; i < client.FieldCount(); ++i) client.Fields(i).SetReadOnly(false);
    client.Edit();
    client.FieldByName("CNAME").SetAsString(member.Name);
    client.FieldByName("CADDRESS").SetAsString(member.Address);
    client.FieldByName("TEL").SetAsString(member.Phone);
    client.FieldByName("CELLPHONE").SetAsString(member.Mobile);
    if (TicketOfficeShowDM) {
        const Variant type = TicketOfficeShowDM->cdsIDTypeBrief.Lookup(
            "IDENTTYPENAME", {Variant(member.CertificateTypeName)}, "IDENTTYPEID");
        // The identity type is set only when its name is found in the list; otherwise the row
        // keeps its old value.
        if (!type.IsNull()) client.FieldByName("IDENTTYPEID").SetValue(type);
    }
    client.FieldByName("IDENTCODE").SetAsString(member.CertificateNum);
    client.Post();
    for (int i = 0; i < client.FieldCount(); ++i) client.Fields(i).SetReadOnly(true);
}

}  // namespace qor::order_forms
