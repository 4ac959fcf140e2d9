#pragma once
// What the core's tests share: a fresh demo theatre set as the process's
// connection, reads past the server, pay-line packets and a ticket face that
// records what it prints and can be made to fail.

#include <functional>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "DemoServer.h"
#include "SaleTicketCore.h"
#include "TicketFace.h"

namespace qor::testing {

class CoreDemo {
public:
    // The first text of the first row of `sql` ("" for NULL or no row).
    std::string Text(const std::string& sql, const std::vector<platform::Variant>& params = {});
    std::string ContextOf(const std::string& user) { return demo.ContextOf(user); }
    int Exec(const std::string& sql, const std::vector<platform::Variant>& params = {}) {
        return demo.Exec(sql, params);
    }
    // The order's seat codes, as order handling lists them.
    std::vector<std::string> SeatCodes(const std::string& orderCode);

    DemoServer demo;
};

struct PayLineRow {
    std::string payMode;
    double money;
    std::string remark;
};
// The take-tickets dialog's pay lines: PayModeCode, CName, PayMoney, Remark.
platform::DataPacket PayLines(const std::vector<PayLineRow>& lines);

// Records the barcode of each ticket it prints; with `failAt` >= 0 the
// print of that many tickets on raises as a printer out of paper would.
class RecordingFace final : public platform::ITicketFace {
public:
    void SetFaceSource(platform::TClientDataSet*) override {}
    void SetElementSource(platform::TClientDataSet* elements) override { elements_ = elements; }
    void SetDataSource(platform::TClientDataSet* ticket) override { ticket_ = ticket; }
    platform::TClientDataSet* GetElementSource() const override { return elements_; }
    void SetPrinterName(const std::string& name) override { printer_ = name; }
    std::string PrinterName() const override { return printer_; }
    void UpdateFace() override {}
    void UpdateElements() override {}
    void Repaint() override {}
    void Print() override;

    int failAt = -1;
    std::vector<std::string> printed;  // BARCODE of each ticket printed
    // Runs while the ticket with that many tickets before it is printing (a slow printer).
    int slowAt = -1;
    std::function<void()> whileSlow;

private:
    platform::TClientDataSet* elements_ = nullptr;
    platform::TClientDataSet* ticket_ = nullptr;
    std::string printer_;
};

}  // namespace qor::testing
