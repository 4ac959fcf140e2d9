#pragma once
// A ticket-face control that records what the screens ask of it.

#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "TicketFace.h"

namespace qor::testing {

// Logs the rebuild and print calls in order.
class RecordingTicketFace : public platform::ITicketFace {
public:
    void SetFaceSource(platform::TClientDataSet* ds) override { faces = ds; }
    void SetElementSource(platform::TClientDataSet* ds) override { elements = ds; }
    void SetDataSource(platform::TClientDataSet* ds) override { ticket = ds; }
    platform::TClientDataSet* GetElementSource() const override { return elements; }
    void SetPrinterName(const std::string& name) override { printer = name; }
    std::string PrinterName() const override { return printer; }
    void UpdateFace() override { calls.push_back("UpdateFace"); }
    void UpdateElements() override { calls.push_back("UpdateElements"); }
    void Repaint() override { calls.push_back("Repaint"); }
    void Print() override {
        calls.push_back("Print");
        if (ticket && ticket->Active() && !ticket->IsEmpty()) printed.push_back(ticket->FieldByName("BARCODE").AsString());
    }

    platform::TClientDataSet *faces = nullptr, *elements = nullptr, *ticket = nullptr;
    std::string printer;
    std::vector<std::string> calls;
    // The bar code of the ticket row at each print.
    std::vector<std::string> printed;
};

}  // namespace qor::testing
