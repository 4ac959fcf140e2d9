#include "OrderTitleValues.h"

#include <stdexcept>

namespace qor {

OrderTitleValueSource OrderTitleValues(const TodrHOrderInfoRecord&) {
    throw std::logic_error("OrderTitleValues: not built yet");
}

}  // namespace qor
