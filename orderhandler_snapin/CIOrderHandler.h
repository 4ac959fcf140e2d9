#pragma once
// The entry of order handling: the client snap-in "CIOrderHandler". The kernel
// creates it by name, hands it the operator context text and asks it to
// execute, which creates the order-handling form once and shows it in the
// kernel's root window.
//
// The form is made by the factory the package installs (order handling's);
// the snap-in knows it only as a TQORForm with its snap-in component.

#include <functional>
#include <string>

#include "ClientSnapIn.h"
#include "QORForm.h"

namespace qor {

inline constexpr const char* kOrderHandlerSnapInName = "CIOrderHandler";

// Creates the order-handling form.
using OrderHandlerFormFactory = std::function<platform::TQORForm*()>;
void SetOrderHandlerFormFactory(OrderHandlerFormFactory factory);

// The one order-handling form, or nullptr.
platform::TQORForm* UIOrderHandler();

class TCIOrderHandler final : public platform::IClientSnapIn {
public:
    ~TCIOrderHandler() override;

    // Stores the text; nothing else.
    void SetContext(const std::string& context) override;
    // Creates the form when there is none (an existing one is reused), sends it
    // the stored text every time and shows it. Failures pass to the caller.
    void Execute() override;
    // Frees the form, if there is one.
    void Shutdown() override;

    const std::string& Context() const { return context_; }

private:
    std::string context_;
};

// What the package does at load and at unload.
void RegisterOrderHandlerSnapIn();
void UnRegisterOrderHandlerSnapIn();

}  // namespace qor
