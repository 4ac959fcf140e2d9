#include "BatchSaleFormRunner.h"

#include <exception>
#include <memory>

#include "CDTicketOfficeShow.h"
#include "QORDialog.h"
#include "SPOrderHandler.h"
#include "TicketOfficeShowDM.h"
#include "UITicketOfficeBatchShow.h"

namespace qor {

void RunBatchSaleForm(QWidget* parent, const std::string& contextText, TCDTicketOfficeShow& module) {
    // The sale-class module lives while the form is open; one made here goes with it.
    std::unique_ptr<TTicketOfficeShowDM> dm;
    if (!TicketOfficeShowDM) {
        dm = std::make_unique<TTicketOfficeShowDM>();
        TicketOfficeShowDM = dm.get();
    }
    struct DropDM {
        std::unique_ptr<TTicketOfficeShowDM>& dm;
        ~DropDM() {
            if (dm && TicketOfficeShowDM == dm.get()) TicketOfficeShowDM = nullptr;
        }
    } dropDM{dm};

    // "查询" follows the operator's sale privileges, as in the sale dialog.
    platform::TSPOrderHandler salePrivileges;
    salePrivileges.InitialGetPrivileges(contextText, "2");

    auto form = std::make_unique<TUITicketOfficeBatchShow>(parent);
    TUITicketOfficeBatchShow& f = *form;
    f.SnapIn().SetContext(contextText);
    f.SetProductCode(module.ProductCode());
    f.SetSectionCode(module.SectionCode());
    f.SetFullProductName(module.FullProductName());
    f.SetProductName(module.ProductName());
    f.SetHappenTime(module.HappenTime());
    f.SetPlaceName(module.PlaceName());
    f.SetUserRegType(module.UserRegType());
    f.SetMemberSysEnabled(module.MemberSysEnabled());
    f.SetConnectJexByDB(module.ConnectJexByDB());
    f.SetPostMemberPurchaInfo(module.PostMemberPurchaInfo());
    f.SetPostTicketPrice_Sort(module.PostTicketPrice_Sort());
    f.SetProductOwnerGroup(module.ProductOwnerGroup());
    f.ShowUsedTime(module.OrderCreateMillis());
    f.SetSalePrivileges(&salePrivileges);
    try {
        f.Module().OrderGather();
        f.Module().GetSalePolicy();
    } catch (const std::exception& e) {
        // Without its order the form cannot put anything into the cart; the seats go back.
        platform::ShowErrorMessage(e.what(), platform::kCaptionError);
        f.Module().actReleaseBatchSeatExecute();
        return;
    }
    f.exec();
}

}  // namespace qor
