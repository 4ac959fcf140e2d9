#pragma once
// What the order forms (sale, booking and batch sale dialogs) build and do
// alike: text conversion, keyed combo boxes, the error guard of a handler,
// the policy box with its default, the seat grid, the member search inputs,
// the hidden card read and the buyer row taken from a member.

#include <QString>

#include <exception>
#include <string>

#include "QORDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;

namespace qor {

class Tswpcard;
struct TMemberInfoNodeData;

namespace platform {
class TClientDataSet;
class TDataSetTableModel;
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

// The read-only grid of an order's seats over `model`.
QTableView* MakeSeatGrid(QWidget* parent, platform::TDataSetTableModel& model, const char* seatCaption);

// The search text takes digits only for the member-id criterion.
void ApplySearchInput(QLineEdit* search, const std::string& criterion);

// The free-discount edit's rule: a text longer than four characters loses its
// last one (written back, so the change comes again); true when `text` is to
// be applied as it stands.
bool DiscountTextReady(QLineEdit* edit, QString& text);

// Reads a card through the swipe dialog's hidden read button without showing
// it; the dialog lives only for the read. "" when no card was read.
std::string ReadCardHidden(QWidget* parent, Tswpcard*& swpcard);

// The buyer row takes the member's name, address, phones and identity.
void CopyMemberToClient(platform::TClientDataSet& client, const TMemberInfoNodeData& member);

}  // namespace order_forms
}  // namespace qor
