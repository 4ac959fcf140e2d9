#pragma once
// What the order forms (sale, booking and batch sale dialogs) build and do
// alike: text conversion, keyed combo boxes, the error guard of a handler,
// the policy box with its default, the seat grid, the member search inputs,
// the hidden card read and the buyer row taken from a member.

#include <QFont>
#include <QString>

#include <exception>
#include <functional>
#include <string>

#include "QORDialog.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QWidget;

namespace qor {

class Tswpcard;
struct TMemberInfoNodeData;

class TCDTicketOfficeOrderShow;

namespace platform {
class TClientDataSet;
class TDataSetTableModel;
class TVirtualNode;
class TVirtualStringTree;
class TVirtualStringTreeView;
}

namespace order_forms {

inline constexpr const char* kOrdinaryPolicyName = "普通票";
inline constexpr const char* kCardSearch = "CarID";
inline constexpr const char* kMemberIdSearch = "MemberID";
inline constexpr const char* kIdentTypeSearch = "IdentTypeID";
inline constexpr const char* kLoyaltyConnection = "H";

QString Q(const std::string& text);
std::string S(const QString& text);
// The key of the shown entry; "" while the box shows none.
std::string Key(const QComboBox* box);
void SelectKey(QComboBox* box, const std::string& key);
QLabel* Caption(const char* text, QWidget* parent);

// A handler's body: an error ends it with the error's message shown.
template <class F>
void Guard(F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
    }
}

// The policy a dialog opens with: "普通票" when listed, else the list's current row.
std::string DefaultSaleClass();
// Refills the policy box from the policy list, keeping the key it shows.
void FillSaleClassBox(QComboBox* box);

// The "订单信息" grid: order code and time, performance, seat count and the
// amount, the last two in big type; the grid for a caller's extra rows.
struct TOrderInfoLabels {
    QLabel *orderCode, *orderTime, *product, *seatCount, *amount;
    QGridLayout* grid;
};
TOrderInfoLabels BuildOrderInfo(QWidget* body);
// Big bold type, for amounts.
QFont BigFont(const QFont& base);

// The print options "折扣后票价" (on), "原价" and "打印票价" (on) in a group "打印".
struct TPrintOptions {
    QGroupBox* group;
    QRadioButton *discounted, *original;
    QCheckBox* printPrice;
};
TPrintOptions BuildPrintOptions(QWidget* parent);

// The page "会员售票": search text, criterion and identity type, "读卡",
// "查询" (the default button), the member label (hidden) and the member list
// over `tree`; the password row only when `passwordLabel` is given. The
// identity-type box is keyed by `identTypeKey`.
struct TMemberSearchPage {
    QLineEdit* searchText;
    QComboBox *criterion, *identType;
    QPushButton *readCard, *search;
    QLabel* validMember;
    platform::TVirtualStringTreeView* list;
};
TMemberSearchPage BuildMemberSearchPage(QWidget* page, platform::TVirtualStringTree& tree, const char* identTypeKey,
                                        QLabel* passwordLabel = nullptr, QLineEdit* password = nullptr);

// An action of `owner` that `button` triggers and follows in its enabled
// state; triggering runs `run`.
QAction* ButtonAction(QWidget* owner, const char* caption, QPushButton* button, std::function<void()> run);

// The hourglass cursor on and off, counted so that every on has its off.
void SetBusyCursor(int& depth, bool busy);

// What choosing a member row does alike in the sale and batch forms: the
// module takes the member (with `strictId` a member id that is no number
// raises ConvertError, else it counts -1), `taken` runs, and for a member id
// of at least 1 the business object's current member, the member's policies
// (`applyPolicy` with the id, "-1" for an invalid row), the buyer row and,
// under the loyalty connection, the member label follow. Answers the row's
// data; nullptr for a row without one.
const TMemberInfoNodeData* ChooseMemberRow(
    TCDTicketOfficeOrderShow& module, platform::TVirtualNode* node, QLabel* validMember, bool strictId,
    const std::function<void(const TMemberInfoNodeData&, int id)>& taken,
    const std::function<void(const std::string& id, const std::string& classID)>& applyPolicy);

// The read-only grid of an order's seats over `model`.
QTableView* MakeSeatGrid(QWidget* parent, platform::TDataSetTableModel& model, const char* seatCaption);

// The search text takes digits only for the member-id criterion.
void ApplySearchInput(QLineEdit* search, const std::string& criterion);

// The free-discount edit's rule: a text longer than four characters loses its
// last one (written back, so the change comes again); true when `text` is to
// be applied as it stands.
bool DiscountTextReady(QLineEdit* edit, QString& text);

// A paste or key that takes the edit past `limit` characters is told at once,
// naming `caption` and the limit, and the edit keeps what it held (the edit's
// own length limit would cut the text without a word). Called again, the
// edit takes the new caption and limit.
void TellPastLimit(QLineEdit* edit, const char* caption, int limit);

// The program's own fill of an edit bound by TellPastLimit: a text past its
// limit is told as a paste is, and the edit keeps what it held.
void FillWithinLimit(QLineEdit* edit, const QString& text);

// Reads a card through the swipe dialog's hidden read button without showing
// it; the dialog lives only for the read. "" when no card was read.
std::string ReadCardHidden(QWidget* parent, Tswpcard*& swpcard);

// The buyer row takes the member's name, address, phones and identity.
void CopyMemberToClient(platform::TClientDataSet& client, const TMemberInfoNodeData& member);

}  // namespace order_forms
}  // namespace qor
