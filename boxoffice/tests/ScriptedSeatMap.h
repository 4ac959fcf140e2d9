/*
 * Stands in for the seat map that the module drives. The test fills `selected` with seat codes.
 * Selection counts, per-price-level counts and GatherSelectedSeat all answer by looking those
 * codes up in the module's cdsSeat dataset. Each update, filter and clear call the module makes is
 * appended to `calls`, so a test can check their order. ClearSelection also records how many seat
 * changes were pending at that moment. The module is held by reference, so it must outlive this
 * map.
 */
#pragma once
// A seat map whose selection is a set of seat codes the test picks; gathering
// writes the selected rows as the real map does. It logs what the module asks.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CDTicketOfficeShow.h"

namespace qor::testing {

class ScriptedSeatMap : public ISeatMap {
public:
    explicit ScriptedSeatMap(TCDTicketOfficeShow& module) : module_(module) {}

    void ClearData() override {
        calls.push_back("ClearData");
        selected.clear();
    }
    void UpdateSection() override { calls.push_back("UpdateSection"); }
    void SetFilter(const std::string& text) override {
        calls.push_back("SetFilter");
        filter = text;
    }
    void UpdateSeat() override { calls.push_back("UpdateSeat"); }
    int GetSelectedCellCount() const override { return static_cast<int>(selected.size()); }
    bool IsSelectSameFloor() const override { return sameFloor; }
    // Counts only the selected codes that Locate finds in cdsSeat and whose PRICELEVEL equals
    // `level`. Codes missing from the dataset are skipped rather than failing.
    int GetSelectNumByPriceLevel(const std::string& level) const override {
        int n = 0;
        auto& seats = module_.cdsSeat;
        for (auto code : selected)
            if (seats.Locate("SEATCODE", platform::Variant(code)) && seats.FieldByName("PRICELEVEL").AsString() == level)
                ++n;
        return n;
    }
    void GatherSelectedSeat() override {
        calls.push_back("GatherSelectedSeat");
        auto& seats = module_.cdsSeat;
        for (auto code : selected) {
            // ASSERT_TRUE inside a void method returns from GatherSelectedSeat at the first code
            // that is not in cdsSeat. Seats after that code are then left unmarked.
            ASSERT_TRUE(seats.Locate("SEATCODE", platform::Variant(code)));
            seats.Edit();
            seats.FieldByName("SELECTED").SetAsString("Y");
            seats.Post();
        }
    }
    void ClearSelection() override {
        calls.push_back("ClearSelection");
        // An inactive seat dataset is recorded as 0 pending changes instead of being asked for its
        // change count.
        changesAtClear.push_back(module_.cdsSeat.Active() ? module_.cdsSeat.ChangeCount() : 0);
        selected.clear();
    }
    void LockSelectedCells() override {}
    void SetPrompt(const std::string& text) override { prompt = text; }

    std::vector<std::string> calls;
    // The seat changes standing when each ClearSelection came.
    std::vector<int> changesAtClear;
    std::string filter;
    std::string prompt;
    std::set<std::int64_t> selected;
    // Starts true, so the same-floor check passes unless a test sets it to false.
    bool sameFloor = true;

private:
    TCDTicketOfficeShow& module_;
};

}  // namespace qor::testing
