#pragma once
// The snap-in component a screen's form carries: whoever opens the screen
// hands it the operator context text here, and the form passes it on from
// OnContextChange to its data modules.

#include <functional>
#include <string>

namespace qor::platform {

class TQORCSnapIn {
public:
    using TContextChangeEvent = std::function<void(TQORCSnapIn& sender)>;

    const std::string& Context() const { return context_; }
    // Stores the text and raises OnContextChange before returning, also when
    // the text is the same as before. An error of the handler passes to the
    // caller; the text is stored by then.
    void SetContext(const std::string& context);

    TContextChangeEvent OnContextChange;

private:
    std::string context_;
};

}  // namespace qor::platform
