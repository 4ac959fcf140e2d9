#include "HoldSweep.h"

#include <charconv>

#include "Clock.h"
#include "OrderStore.h"
#include "ServerText.h"

namespace qor::platform {

namespace {

int CountDownMinutes(SqliteDatabase& db, const std::string& nodeCode) {
    SqliteStatement& stmt =
        db.Cached("SELECT trim(ISVALID) FROM QOR_SYSINFO_SHOW WHERE NodeCode = ? AND CUSTOMMODULE = 'COUNT_DOWN'");
    StatementReset reset{stmt};
    stmt.BindAll({nodeCode});
    if (!stmt.Step()) return kDefaultCountDownMinutes;
    const std::string_view text = stmt.ColumnText(0);
    int minutes = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), minutes);
    if (ec != std::errc() || end != text.data() + text.size() || minutes <= 0) return kDefaultCountDownMinutes;
    return minutes;
}

// Frees the held seats of the orders `orders` selects (bound to ?1 node, ?2 time), then ends those orders.
int EndOrders(SqliteDatabase& db, const std::string& orders, const std::string& nodeCode, const std::string& time) {
    RunWrite(db,
             "UPDATE QOR_SEAT_SHOW SET STATUS = 'F', ORDERCODE = NULL WHERE ORDERCODE IN (" + orders +
                 ") AND NODECODE = ?1 AND STATUS = 'B'",
             {nodeCode, time});
    return RunWrite(db, "UPDATE QOR_ORDER_SHOW SET ORDERSTATUS = 'C' WHERE ORDERCODE IN (" + orders + ") AND NODECODE = ?1",
                    {nodeCode, time});
}

}  // namespace

HoldSweep SweepStaleHolds(SqliteDatabase& db, const std::string& nodeCode) {
    const DateTime now = qor::Now();
    const std::string heldSince =
        DateTimeToServerText(qor::IncMinute(now, -(CountDownMinutes(db, nodeCode) + kHoldSweepMarginMinutes)));
    HoldSweep swept;
    // Most calls find nothing: one look at each index decides. Only the box
    // office's own orders in the making are swept (by their holder's index);
    // call-centre and web orders wait for order handling. The holders of the
    // rest past the hold, sold or released since, are let go in the same
    // write, which keeps that index to the orders of the last minutes.
    const std::string held = std::string("FROM QOR_ORDER_SHOW WHERE ") + kHeldBeforeWhere;
    if (QueryWhole(db, "SELECT EXISTS (SELECT 1 " + held + ")", {nodeCode, heldSince})) {
        swept.released = EndOrders(db, std::string("SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE ") + kStaleHoldsWhere,
                                   nodeCode, heldSince);
        RunWrite(db, std::string("UPDATE QOR_ORDER_SHOW SET HOLDCONNECTION = NULL WHERE ") + kHeldBeforeWhere,
                 {nodeCode, heldSince});
    }
    const std::string nowText = DateTimeToServerText(now);
    if (QueryWhole(db,
                   "SELECT EXISTS (SELECT 1 FROM QOR_ORDER_SHOW WHERE NODECODE = ?1 AND ORDERSTATUS = 'B' "
                   "AND FAILTIME < ?2)",
                   {nodeCode, nowText}))
        swept.lapsed = EndOrders(
            db, "SELECT ORDERCODE FROM QOR_ORDER_SHOW WHERE NODECODE = ?1 AND ORDERSTATUS = 'B' AND FAILTIME < ?2",
            nodeCode, nowText);
    return swept;
}

}  // namespace qor::platform
