/*
 * Supplies the Qt forms behind the product dialogs. One static TProductDialogScreens answers
 * IProductDialogs, building each controller and its modal form for every call. It also privately
 * serves as the IProductPropForms through which the property controller runs its forms. It
 * registers itself as the default dialogs while this file's statics are initialized.
 */
#include "ProductDialogScreens.h"

#include <QApplication>

#include "MemberPoint.h"
#include "ProductPropDialog.h"
#include "UICopyProductShow.h"
#include "UIProductDesignatedSponsor.h"
#include "UIProductPropShow.h"
#include "UISelectExportColumn.h"
#include "frmSelectGovtSubsidy.h"

namespace qor {

namespace {

// Forms are parented to the active window, which may be null when no window is active.
QWidget* Owner() { return QApplication::activeWindow(); }

class TProductDialogScreens final : public IProductDialogs, private IProductPropForms {
public:
    bool ShowPropDialog(TProductPropDialogType mode, TCDProductShow& module,
                        platform::IProductDSWrapper& wrapper) override {
        TProductPropDialog dialog(module, wrapper, *this);
        const bool done = dialog.Run(mode);
        // Copies made, even some: the list is queried again.
        if (mode == TProductPropDialogType::ppCopy && done) module.Execute(TProductAction::actRetrieve);
        return true;
    }

    bool ShowProdcutIntroModal(TCDProductShow& module, platform::IProductDSWrapper& wrapper,
                               const TQORContext& context) override {
        TProductIntroDialog dialog(module, wrapper, context);
        dialog.Prepare();
        TUIProductIntroShow form(dialog, Owner());
        form.exec();
        return true;
    }

    bool ShowExportProductModal(TCDProductShow& module, platform::IProductDSWrapper&) override {
        TUISelectExportColumn form(module.ExportDataSet, Owner());
        form.exec();
        return true;
    }

    bool ShowGovtSubsidy(TCDProductShow& module, const std::string& productCode,
                         const std::string& productName) override {
        // The context lambda holds the module by reference and is asked afresh on each use; the
        // form is destroyed within this call.
        TfrmSelectGovtSubsidy form([&module] { return module.GetContext(); }, CreateMemberPoint(), Owner());
        form.SetProductCode(productCode);
        form.SetProductName(productName);
        form.exec();
        return true;
    }

private:
    bool RunPropForm(TProductPropDialog& dialog) override {
        TUIProductPropShow form(dialog, Owner());
        // Only Accepted counts as OK. Rejecting or closing the window gives false, which makes
        // RunEditing cancel the row.
        return form.exec() == QDialog::Accepted;
    }

    bool RunCopyForm(TProductPropDialog& dialog) override {
        TUICopyProductShow form(dialog.Products(), dialog.Wrapper().GetProductCode(),
                                [&dialog] { return dialog.Module().GetContext(); }, CopyProductOnServer, Owner());
        form.exec();
        return form.Copied();
    }

    void RunSponsorForm(TProductPropDialog& dialog) override {
        platform::IProductDSWrapper& w = dialog.Wrapper();
        // The wrapper's values while its dataset is open, else empty.
        auto open = [&w] { return w.GetDataSet() && w.GetDataSet()->Active(); };
        // The node and product codes are read each time the form asks for them, and are ""
        // whenever the wrapper's dataset is absent or closed.
        TUIProductDesignatedSponsor form(
            dialog.Module().cdsDesignatedSponsor, dialog.Module().cdsGroupBrief,
            [&w, open] { return open() ? w.GetNodeCode() : std::string(); },
            [&w, open] { return open() ? w.GetProductCode() : std::string(); }, Owner());
        form.exec();
    }
};

}  // namespace

IProductDialogs& ProductDialogScreens() {
    // A function-local static, so one instance serves every caller.
    static TProductDialogScreens screens;
    return screens;
}

namespace {

// The package's modules open these dialogs from the moment it is loaded.
const bool kDialogsInstalled = [] {
    // Runs once, during this file's static initialization.
    SetDefaultProductDialogs(&ProductDialogScreens());
    return true;
}();

}  // namespace

}  // namespace qor
