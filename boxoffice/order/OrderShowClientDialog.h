#pragma once
// The buyer-registration dialog as the module drives it: its caption, the
// focus on the name, the two move buttons and the modal run. Its controls
// edit the module's registration and seat rows themselves. The form library
// makes the real dialog; tests put their own.

#include <functional>
#include <memory>
#include <string>

namespace qor {

class TCDTicketOfficeOrderShow;

class IClientInfoDialog {
public:
    virtual ~IClientInfoDialog() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    // The focus goes to "真实姓名".
    virtual void FocusName() = 0;
    // "上一位" and "下一位".
    virtual void SetPriorEnabled(bool enabled) = 0;
    virtual void SetNextEnabled(bool enabled) = 0;
    // Modal; true when it was closed with OK.
    virtual bool ShowModal() = 0;
    // Ends the modal run with OK (true) or as cancelled.
    virtual void CloseDialog(bool ok) = 0;
};

// Makes the dialog on the module for one registration run; the run frees it.
using ClientInfoDialogFactory = std::function<std::unique_ptr<IClientInfoDialog>(TCDTicketOfficeOrderShow&)>;

}  // namespace qor
