#pragma once
// A ticket-face control that records what the screens ask of it.

#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "SpoolFolder.h"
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

// A ticket printer that breaks down: forwards to the real control, but while
// `down` the print of ticket number `failFrom` (0-based, counted over every
// print asked of it) and those after it raise as an unreachable printer does.
class FailingTicketFace : public platform::ITicketFace {
public:
    explicit FailingTicketFace(platform::ITicketFace& inner) : inner_(inner) {}
    void SetFaceSource(platform::TClientDataSet* ds) override { inner_.SetFaceSource(ds); }
    void SetElementSource(platform::TClientDataSet* ds) override { inner_.SetElementSource(ds); }
    void SetDataSource(platform::TClientDataSet* ds) override { inner_.SetDataSource(ds); }
    platform::TClientDataSet* GetElementSource() const override { return inner_.GetElementSource(); }
    void SetPrinterName(const std::string& name) override { inner_.SetPrinterName(name); }
    std::string PrinterName() const override { return inner_.PrinterName(); }
    void UpdateFace() override { inner_.UpdateFace(); }
    void UpdateElements() override { inner_.UpdateElements(); }
    void Repaint() override { inner_.Repaint(); }
    void Print() override {
        if (down && asked_++ >= failFrom) throw platform::PrintError(kPrinterDownText);
        inner_.Print();
    }

    static constexpr const char* kPrinterDownText = "打开打印机BOCA-2失败！";
    int failFrom = 0;
    bool down = true;

private:
    platform::ITicketFace& inner_;
    int asked_ = 0;
};

}  // namespace qor::testing
