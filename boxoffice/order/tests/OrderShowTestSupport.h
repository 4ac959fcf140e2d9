#pragma once
// What the sale dialog module's tests share: the dialog's controls and
// ticket-face control as recorders, and a demo theatre with one clerk's main
// form (seat-sale module, business object, sale-class module) whose locked
// order the module gathers.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BoxOfficeTestSupport.h"
#include "CDTicketOfficeOrderShow.h"
#include "CDTicketOfficeShow.h"
#include "DemoChoices.h"
#include "RecordingDialogService.h"
#include "RecordingTicketFace.h"
#include "ScriptedScreens.h"
#include "ScriptedSeatMap.h"
#include "TicketFace.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"

namespace qor::testing {

class RecordingControls : public IOrderShowControls {
public:
    void SetDiscountText(const std::string& text) override { discountText = text; }
    void SetDiscountEnabled(bool enabled) override { discountEnabled = enabled; }
    void SetPrintPriceChecked(bool checked) override { printPriceChecked = checked; }
    void SetPrintOriginalChecked(bool original) override { printOriginal = original; }
    void SetPrintControlsEnabled(bool enabled) override { printEnabled = enabled; }
    void SetReceivables(double amount) override { receivables = amount; }
    std::string PayModeCode() const override { return payModeCode; }
    void ClearPayRemark() override { ++remarkCleared; }
    void SetCreditCompanyVisible(bool visible) override { creditVisible = visible; }
    void SetBusy(bool busy) override { busyLog.push_back(busy); }

    std::string discountText = "unset";
    bool discountEnabled = true, printPriceChecked = false, printOriginal = false, printEnabled = true;
    double receivables = -1;
    std::string payModeCode;
    int remarkCleared = 0;
    bool creditVisible = false;
    std::vector<bool> busyLog;
};

// The working directory moved into a folder of its own for a scope.
class ScopedWorkingDir {
public:
    ScopedWorkingDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    ~ScopedWorkingDir() { std::filesystem::current_path(previous_); }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

// A demo database, the clerk "zhangw" (大剧院售票处) with a main form, the
// package-wide modules set to it, and messages recorded.
class OrderShowTest : public ::testing::Test {
protected:
    OrderShowTest();
    ~OrderShowTest() override;

    // Opens a performance's section on the clerk's map.
    void Open(const std::string& product, const std::string& section);
    // `count` free ordinary seats of a level on the map.
    std::vector<std::int64_t> FreeSeats(const std::string& level, int count);
    // Locks the seats into an order through the sale road and runs `body`
    // while the sale dialog would be open, on a module made for it. False
    // when the dialog was not reached.
    bool WithOrder(const std::vector<std::int64_t>& seats, const std::function<void(TCDTicketOfficeOrderShow&)>& body);
    // A new module with the clerk's context and the performance's values, as the dialog makes it.
    std::unique_ptr<TCDTicketOfficeOrderShow> MakeModule();
    int ExecSQL(const std::string& sql, const std::vector<platform::Variant>& params = {});

    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{dialogs_};
    DemoServer demo_;
    ScopedWorkingDir cwd_;
    std::string context_;
    TTicketOfficeShowImpl impl_;
    TCDTicketOfficeShow main_;
    TTicketOfficeShowDM dm_;
    ScriptedSeatMap map_{main_};
    ScriptedScreens screens_;
    RecordingControls controls_;
    int rounding_ = 0;  // POSTTICKETPRICE_SORT handed to the module
};

// The text of a field of every row of a dataset, in view order.
std::vector<std::string> Column(platform::TClientDataSet& ds, const std::string& field);

}  // namespace qor::testing
