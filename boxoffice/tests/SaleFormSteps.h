#pragma once
// The clerk's steps on the box office's main form, as the whole-sale tests
// take them: free seats picked with clicks on the map, and 售票 or 预订
// pressed with a body run on the order dialog while it is open.

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CDTicketOfficeBookShow.h"
#include "QORSeatMapCompositeShow.h"
#include "UITicketOfficeBookShow.h"
#include "UITicketOfficeOrderShow.h"
#include "UITicketOfficeShow.h"

namespace qor::testing {

// `count` free ordinary seats of a price level, clicked on the map in seat order.
inline std::vector<std::int64_t> PickFreeSeats(TUITicketOfficeShow& form, int count, const std::string& level = "A") {
    std::vector<std::int64_t> seats;
    auto& ds = form.Module().cdsSeat;
    for (ds.First(); !ds.Eof() && static_cast<int>(seats.size()) < count; ds.Next())
        if (ds.FieldByName("STATUS").AsString() == "F" && ds.FieldByName("KIND").AsString() == "N" &&
            ds.FieldByName("PRICELEVEL").AsString() == level)
            seats.push_back(ds.FieldByName("SEATCODE").AsLargeInt());
    for (std::int64_t seat : seats)
        QTest::mouseClick(form.SeatMap(), Qt::LeftButton, {}, form.SeatMap()->SeatRect(seat).center().toPoint());
    return seats;
}

// The seat's status on the form's map ("?" when the map does not hold it).
inline std::string MapSeatStatus(TUITicketOfficeShow& form, std::int64_t seat) {
    auto& ds = form.Module().cdsSeat;
    return ds.Locate("SEATCODE", platform::Variant(seat)) ? ds.FieldByName("STATUS").AsString() : "?";
}

// Presses 售票 and runs `body` on the sale dialog while it is open; a dialog
// the body leaves open is closed as the clerk would.
inline void SellOnForm(TUITicketOfficeShow& form, const std::function<void(TUITicketOfficeOrderShow&)>& body) {
    form.UpdateActions();
    ASSERT_TRUE(form.actSale()->isEnabled());
    bool reached = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(UITicketOfficeOrderShow, nullptr);
        reached = true;
        TUITicketOfficeOrderShow& d = *UITicketOfficeOrderShow;
        d.SetAutoTick(false);
        d.Controls().SetCountDownEnabled(true);
        body(d);
        if (UITicketOfficeOrderShow && UITicketOfficeOrderShow->isVisible()) UITicketOfficeOrderShow->btnReleaseSeat->click();
    });
    form.actSale()->trigger();
    EXPECT_TRUE(reached);
    EXPECT_EQ(UITicketOfficeOrderShow, nullptr);
}

// Presses 预订 and runs `body` on the booking dialog while it is open.
inline void BookOnForm(TUITicketOfficeShow& form, const std::function<void(TUITicketOfficeBookShow&)>& body) {
    form.UpdateActions();
    ASSERT_TRUE(form.actBook()->isEnabled());
    bool reached = false;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(UITicketOfficeBookShow, nullptr);
        reached = true;
        TUITicketOfficeBookShow& d = *UITicketOfficeBookShow;
        d.CountDown().SetAutoTick(false);
        d.CountDown().SetRunning(true);
        body(d);
        if (UITicketOfficeBookShow && UITicketOfficeBookShow->isVisible()) UITicketOfficeBookShow->btnReleaseSeat->click();
    });
    form.actBook()->trigger();
    EXPECT_TRUE(reached);
    EXPECT_EQ(UITicketOfficeBookShow, nullptr);
    EXPECT_EQ(CDTicketOfficeBookShow, nullptr);
}

}  // namespace qor::testing
