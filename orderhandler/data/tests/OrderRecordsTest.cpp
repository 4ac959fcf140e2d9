// The order and seat records and their owning lists.

#include <gtest/gtest.h>

#include "OrderHandlerTypes.h"

namespace qor {
namespace {

std::unique_ptr<TodrHSeatInfoRecord> Seat(const std::string& code) {
    auto seat = std::make_unique<TodrHSeatInfoRecord>();
    seat->SeatCode = code;
    return seat;
}

TEST(OrderSeatList, FindsTheFirstSeatOfACode) {
    TodrHSeatInfoList seats;
    seats.Add(Seat("11"));
    seats.Add(Seat("12"));
    seats.Add(Seat("12"));
    EXPECT_EQ(seats.Find("12"), 1);
    EXPECT_EQ(seats.Find("13"), -1);
}

}  // namespace
}  // namespace qor
