#pragma once
// The sweep of holds whose client died. One rule:
// - an open order ("N") created more than its node's COUNT_DOWN minutes (5
//   without a usable value) plus kHoldSweepMarginMinutes ago is released;
// - a booking ("B") whose FAILTIME has passed is cancelled;
// either way the order becomes "C" and its held seats are free again.
// Accounted, issued, cancelled and being-paid orders are never touched.
// Time comes from the process's clock.

#include <string>

#include "Sqlite.h"

namespace qor::platform {

// Beyond the clerk's count-down: the sale dialog may still be collecting.
inline constexpr int kHoldSweepMarginMinutes = 5;
inline constexpr int kDefaultCountDownMinutes = 5;
// How often order creation sweeps on one connection at most.
inline constexpr int kHoldSweepEverySeconds = 10;
// How often the program's server connection sweeps on its own, orders or not.
inline constexpr int kHoldSweepTimerSeconds = 60;

// The orders at node ?1 created before ?2 that a connection held, as their
// index (QOR_ORDER_SHOW_HELD_IDX) holds them: every box-office order from its
// seat lock until the first sweep after its hold cleared the holder.
inline constexpr const char* kHeldBeforeWhere = "NODECODE = ?1 AND HOLDCONNECTION IS NOT NULL AND CREATETIME < ?2";
// Of those, the ones still in the making: their hold has run out.
inline constexpr const char* kStaleHoldsWhere =
    "NODECODE = ?1 AND HOLDCONNECTION IS NOT NULL AND CREATETIME < ?2 AND ORDERSTATUS = 'N' "
    "AND coalesce(ORDERFROM, '1') = '1'";

struct HoldSweep {
    int released = 0;  // open orders past their hold
    int lapsed = 0;    // bookings past their FAILTIME
};

// Sweeps the node's orders inside the caller's write transaction.
HoldSweep SweepStaleHolds(SqliteDatabase& db, const std::string& nodeCode);

}  // namespace qor::platform
