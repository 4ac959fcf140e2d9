/*
 * Implements the take-tickets core's ticket style, accounting, printing and print-event members as
 * bodies that change nothing. The permission and cancel questions are left for a subclass such as
 * FakeSaleTicketCore.
 */
#pragma once
// A take-tickets core for tests of the screen's permissions and cancel: it
// accounts and prints nothing; the test answers the three questions it asks.

#include <string>
#include <vector>

#include "SaleTicketCore.h"

namespace qor {

class TPermissionOnlyCore : public platform::ISaleTicketCore {
public:
    // Hands back the style argument unchanged.
    std::string GetTicketStyle(const std::string&, const std::string&, const std::string&, std::string& style) override {
        return style;
    }
    // Reports 1 without reading or changing the condition; the print and reprint members answer
    // the same way.
    int SaleAccount(const std::string&, platform::TSaleAccountCondition&, const std::string&,
                    const std::vector<std::string>&) override {
        return 1;
    }
    int SaleAccountByPayModes(const std::string&, platform::TSaleAccountCondition&, const std::string&,
                              const std::vector<std::string>&, const platform::DataPacket&) override {
        return 1;
    }
    int PrintTicket(const std::string&, const std::string&, const std::string&, const std::string&,
                    const std::string&, platform::TSeatInfoList&, platform::ITicketFace*, std::string&) override {
        return 1;
    }
    void PrepareSeatInfoList(platform::TSeatInfoList&, const std::vector<std::string>&, const std::string&,
                             const std::string&, const std::string&, bool) override {}
    int RePrintTicket(const std::string&, const std::string&, const std::string&, const std::string&,
                      const std::string&, const std::string&, platform::TSeatInfoList&,
                      platform::ITicketFace*) override {
        return 1;
    }
    // Each handler passed in is dropped, so this core raises no print event.
    void SetAfterPrintATicket(platform::TPrintATicketEvent) override {}
    void SetAfterPrintTickets(platform::TNotifyEvent) override {}
    void SetBeforePrintATicket(platform::TPrintATicketEvent) override {}
    void SetBeforePrintTickets(platform::TNotifyEvent) override {}
};

}  // namespace qor
