/*
 * Stores the context text, then notifies any handler set on OnContextChange.
 */
#include "QORCSnapIn.h"

namespace qor::platform {

void TQORCSnapIn::SetContext(const std::string& context) {
    context_ = context;
    if (OnContextChange) OnContextChange(*this);
}

}  // namespace qor::platform
