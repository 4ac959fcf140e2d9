#include "OrderFormParts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>

#include "ClientFieldBinder.h"
#include "DataSetTableModel.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"
#include "swipecard.h"

namespace qor::order_forms {

using platform::TClientDataSet;
using platform::Variant;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string S(const QString& text) { return text.toStdString(); }

std::string Key(const QComboBox* box) {
    return box->currentIndex() < 0 ? std::string() : S(box->currentData().toString());
}

void SelectKey(QComboBox* box, const std::string& key) { box->setCurrentIndex(key.empty() ? -1 : box->findData(Q(key))); }

QLabel* Caption(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

std::string DefaultSaleClass() {
    if (!TicketOfficeShowDM) return {};
    TClientDataSet& list = TicketOfficeShowDM->cdsSaleClass;
    if (!list.Active() || list.IsEmpty()) return {};
    std::string policy = list.FieldByName("SALECLASSCODE").AsString();
    const Variant ordinary = list.Lookup("CNAME", {Variant(std::string(kOrdinaryPolicyName))}, "SALECLASSCODE");
    if (ordinary.IsString() && !ordinary.GetString().empty()) policy = ordinary.GetString();
    return policy;
}

void FillSaleClassBox(QComboBox* box) {
    if (!TicketOfficeShowDM) return;
    const std::string key = Key(box);
    // Reading the view row by row keeps the list's cursor where it is.
    box->blockSignals(true);
    FillList(box, TicketOfficeShowDM->cdsSaleClass, "SALECLASSCODE", "LISTSALECLASS");
    SelectKey(box, key);
    box->blockSignals(false);
}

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

void ApplySearchInput(QLineEdit* search, const std::string& criterion) {
    search->setValidator(criterion == kMemberIdSearch
                             ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), search)
                             : nullptr);
    search->setAlignment(Qt::AlignLeft);
}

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

std::string ReadCardHidden(QWidget* parent, Tswpcard*& swpcard) {
    if (!swpcard) swpcard = new Tswpcard(parent);
    swpcard->Button4Click();
    const std::string cardNo = swpcard->CardNo;
    delete swpcard;
    swpcard = nullptr;
    return cardNo;
}

void CopyMemberToClient(TClientDataSet& client, const TMemberInfoNodeData& member) {
    for (int i = 0; i < client.FieldCount(); ++i) client.Fields(i).SetReadOnly(false);
    client.Edit();
    client.FieldByName("CNAME").SetAsString(member.Name);
    client.FieldByName("CADDRESS").SetAsString(member.Address);
    client.FieldByName("TEL").SetAsString(member.Phone);
    client.FieldByName("CELLPHONE").SetAsString(member.Mobile);
    if (TicketOfficeShowDM) {
        const Variant type = TicketOfficeShowDM->cdsIDTypeBrief.Lookup(
            "IDENTTYPENAME", {Variant(member.CertificateTypeName)}, "IDENTTYPEID");
        if (!type.IsNull()) client.FieldByName("IDENTTYPEID").SetValue(type);
    }
    client.FieldByName("IDENTCODE").SetAsString(member.CertificateNum);
    client.Post();
    for (int i = 0; i < client.FieldCount(); ++i) client.Fields(i).SetReadOnly(true);
}

}  // namespace qor::order_forms
