#include "BatchSaleFormRunner.h"

#include <stdexcept>

namespace qor {

void RunBatchSaleForm(QWidget*, const std::string&, TCDTicketOfficeShow&) {
    throw std::logic_error("the batch sale form is not built yet");
}

}  // namespace qor
