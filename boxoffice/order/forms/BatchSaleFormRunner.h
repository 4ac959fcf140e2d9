#pragma once
// Runs the batch sale form on the cart order the seat-sale module has just
// created: hands it the performance's values, gathers the order, shows it
// modally and frees it.

#include <string>

class QWidget;

namespace qor {

class TCDTicketOfficeShow;

void RunBatchSaleForm(QWidget* parent, const std::string& contextText, TCDTicketOfficeShow& module);

}  // namespace qor
