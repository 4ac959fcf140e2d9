#pragma once
// The data module of the pay, booking and cart-order dialogs: the
// performance's sale classes with their level terms and privileges, the
// member search criteria and the identity-document types. One instance lives
// in the global TicketOfficeShowDM while such a dialog is open.
//
// Also here, without Qt: the level colours of the package-policy window and
// where that window draws each of its lines.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "QORClientDataSet.h"

namespace qor {

// The index of cdsSaleClass that orders it by its caption.
inline constexpr const char* kListSaleClassIndex = "ListSaleClass";

// The caption of a sale class in the policy list.
std::string SaleClassCaption(const std::string& sortCode, const std::string& name);

class TTicketOfficeShowDM {
public:
    TTicketOfficeShowDM();
    TTicketOfficeShowDM(const TTicketOfficeShowDM&) = delete;
    TTicketOfficeShowDM& operator=(const TTicketOfficeShowDM&) = delete;

    // The sale classes, ordered by LISTSALECLASS; open and empty at first.
    TQORClientDataSet cdsSaleClass{"cdsSaleClass"};
    // The level terms and privileges nested in the current sale class.
    platform::TClientDataSet& cdsSaleClassLevel();
    platform::TClientDataSet& cdsSaleClassPrivileges();
    // The member search criteria: open, empty until the first edit inserts its row.
    TQORClientDataSet cdsSearchMemCondition{"cdsSearchMemCondition"};
    // IndexNum (a field of cdsSearchMemCondition) and IndexName (its caption).
    TQORClientDataSet cdsSearchMemIndex{"cdsSearchMemIndex"};
    // Filled by the business object's GetIDTypeBriefData.
    TQORClientDataSet cdsIDTypeBrief{"cdsIDTypeBrief"};

    // Rebuilds cdsSearchMemIndex (run by the constructor).
    void DataModuleCreate();
    // Sets LISTSALECLASS of the row being edited; runs before every post.
    void cdsSaleClassCalcFields(platform::TClientDataSet& dataSet);
    // Loads the seat-sale module's sale classes: fields are taken by name
    // (nested ones too), missing ones stay null, LISTSALECLASS is worked out.
    void SetSaleClassData(const platform::DataPacket& packet);

private:
    void DeclareSaleClass();
    void DeclareSearchMemCondition();
};

// The module of the open dialog; nullptr while none is open.
extern TTicketOfficeShowDM* TicketOfficeShowDM;

// --- the package-policy window's drawing ---------------------------------------

// "A=$003D68F5" ... "N=$00999999": price level and colour ($00BBGGRR).
const std::vector<std::string>& LevelColors();
// The colour of a level as 0x00BBGGRR; nothing for a name not in the list.
std::optional<std::uint32_t> LevelColorOf(const std::string& level);

struct TPolicyLinePlace {
    std::string level;
    std::string text;
    std::optional<std::uint32_t> color;  // no box without a colour
    int boxLeft, boxTop, boxRight, boxBottom;
    int textLeft, textTop;
};

// One place per name=value line of SuitePolicyText, in order.
std::vector<TPolicyLinePlace> PolicyLinePlaces(const std::vector<std::string>& lines);

}  // namespace qor
