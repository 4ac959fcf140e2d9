// The rule book of an order's life. Each right used to be added to one
// operation at a time, and each round found an operation that trusted its
// caller on whose order it was or what state it was in; here every operation
// that changes an order asks the same table first.
//
// Sources: "1" box office, "2" call centre, "3" web; a cart's orders are box
// office orders with a BATCHCODE. States: "N" in the making (for the web:
// ordered, unpaid), "B" booked, "R" paid elsewhere, "A" accounted, "O"
// issued, "C" cancelled, "U" a web order cancelled.
//
// Beside the table: the sweep of the server itself ends box-office orders in
// the making whose till died ("N" -> "C", HoldSweep's kStaleHoldsWhere) and
// lapsed bookings ("B" -> "C"), which no other road takes any more; a cart is added to only by the operator who
// made it (CreateOrderByBatch). Who may claim, print and give back a ticket's
// print beyond the order's state is the print claim's own rule
// (TicketOfficeService).
#include "OrderRules.h"

#include <string_view>
#include <vector>

#include "OrderPackets.h"
#include "PacketShape.h"
#include "OrderStore.h"

namespace qor::platform {

namespace {

enum class Cart { No, Yes, Any };

enum class Who {
    Holder,     // the connection that locked the order, for the operator who made it
    SalePoint,  // an operator of the sale point that made the order
    Right,      // an operator holding the order-handling privilege `right`
    Node,       // any operator of the order's node
    // A call-centre order's creator, or an operator with the right `right`
    // whose ticket centre answers for the order's group.
    CreatorOrCentre,
};

struct OrderRule {
    OrderRoad road;
    const char* name;
    const char* sources;  // the ORDERFROM values, one character each
    Cart cart;
    const char* states;   // the ORDERSTATUS values, one character each
    Who who;
    const char* right;    // with Who::Right
    const char* leaves;   // the state the road leaves, for the reader ("=" the one it found)
};

// A road is open on an order when one of its rows takes the order's source,
// cart and state, and then the caller that row names.
const std::vector<OrderRule>& Book() {
    static const std::vector<OrderRule> rules{
        {OrderRoad::Settle, "sale-settled-by-its-till", "1", Cart::No, "N", Who::Holder, nullptr, "A"},
        {OrderRoad::Book, "booking-stored-by-its-till", "1", Cart::No, "N", Who::Holder, nullptr, "B"},
        // A cart deletes one of its orders through the same release.
        {OrderRoad::Release, "released-by-its-sale-point", "1", Cart::Any, "N", Who::SalePoint, nullptr, "C"},
        {OrderRoad::CartSettle, "cart-settled-by-its-till", "1", Cart::Yes, "N", Who::Holder, nullptr, "A"},
        {OrderRoad::CartRelease, "cart-released-by-its-sale-point", "1", Cart::Yes, "N", Who::SalePoint, nullptr,
         "C"},
        // Order handling takes and cancels finished orders only: a booking,
        // an order paid elsewhere, a web order waiting to be paid. An order a
        // till or the call centre is still making is theirs.
        {OrderRoad::Take, "take-a-booking", "12", Cart::No, "BR", Who::Right, "CanHandleOrder", "A"},
        {OrderRoad::Take, "take-a-web-order", "3", Cart::No, "NR", Who::Right, "CanHandleOrder", "A"},
        {OrderRoad::Cancel, "cancel-a-booking", "12", Cart::No, "BR", Who::Right, "CanCancelOrder", "C"},
        {OrderRoad::Cancel, "cancel-a-web-order", "3", Cart::No, "NR", Who::Right, "CanCancelOrder", "U"},
        {OrderRoad::TicketOutput, "tickets-of-an-accounted-order", "123", Cart::Any, "A", Who::Node, nullptr, "A"},
        {OrderRoad::TicketPrinted, "printed-of-an-issued-order", "123", Cart::Any, "AO", Who::Node, nullptr, "O"},
        {OrderRoad::TicketPrintFailed, "print-failed-of-an-issued-order", "123", Cart::Any, "AO", Who::Node, nullptr,
         "A"},
        // The customer lines go through the pipe: the sale dialog's customer
        // form writes them for its till's own order, which order handling
        // leaves alone until the till is done with it; order handling's
        // customer edit takes any other order it lists, a call-centre order
        // only for its creator or the ticket centre answering for it.
        {OrderRoad::CustomerEdit, "customer-of-a-sale-in-the-making", "1", Cart::Any, "N", Who::Holder, nullptr,
         "N"},
        {OrderRoad::CustomerEdit, "customer-of-a-box-office-order", "1", Cart::Any, "BRAOCU", Who::Node, nullptr,
         "="},
        {OrderRoad::CustomerEdit, "customer-of-a-call-centre-order", "2", Cart::Any, "NBRAOCU", Who::CreatorOrCentre,
         "CanEditOtherUserOrdersInfo", "="},
        {OrderRoad::CustomerEdit, "customer-of-a-web-order", "3", Cart::Any, "NBRAOCU", Who::Node, nullptr, "="},
    };
    return rules;
}

const char* RoadName(OrderRoad road) {
    switch (road) {
    case OrderRoad::Settle: return "settlement";
    case OrderRoad::Book: return "booking";
    case OrderRoad::Release: return "release";
    case OrderRoad::CartSettle: return "cart settlement";
    case OrderRoad::CartRelease: return "cart release";
    case OrderRoad::Take: return "take";
    case OrderRoad::Cancel: return "cancel";
    case OrderRoad::TicketOutput: return "ticket output";
    case OrderRoad::TicketPrinted: return "ticket printed";
    case OrderRoad::TicketPrintFailed: return "ticket print failed";
    case OrderRoad::CustomerEdit: return "customer edit";
    }
    return "?";
}

bool OneOf(const char* set, const std::string& value) {
    return value.size() == 1 && std::string_view(set).find(value[0]) != std::string_view::npos;
}

struct OrderFacts {
    std::string source, status, cart, createUser, createGroup, holder;
};

// Groups of type "C" and "A" answer for their own orders; any other its owner.
std::string AnsweringGroupOf(SqliteDatabase& db, const std::string& nodeCode, const std::string& groupCode) {
    const DataPacket group = QueryPacket(
        db, "SELECT GroupType, OwnerCode FROM QOR_GROUP WHERE NodeCode = ? AND GroupCode = ?", {nodeCode, groupCode});
    if (group.rows.empty()) return {};
    const std::string type = TextOf(group, group.rows.front(), "GroupType");
    return type == "C" || type == "A" ? groupCode : TextOf(group, group.rows.front(), "OwnerCode");
}

// The top of the operator's chain of owners, as order handling's login reads it.
std::string TicketCentreOf(SqliteDatabase& db, const std::string& userCode) {
    const auto info = ReadOperatorInfo(db, userCode);
    return info ? info->subOwnerCode : std::string();
}

[[noreturn]] void Refuse(const std::string& rule, const std::string& text) {
    throw OrderRuleRefused("rule '" + rule + "': " + text);
}

}  // namespace

bool HandlingGranted(SqliteDatabase& db, const BoxOfficeOperator& op, const char* privilege) {
    const DataPacket rows = QueryPacket(
        db,
        "SELECT ObjectType, IsValid FROM QOR_SYS_PRIVILEGE WHERE NodeCode = ? AND ModuleCode = '2' "
        "AND PrivilegeName = ? AND ((ObjectType = 'U' AND ObjectCode = ?) OR (ObjectType = 'G' AND ObjectCode = ?) "
        "OR (ObjectType = 'L' AND ObjectCode = ?))",
        {op.nodeCode, privilege, op.userCode, op.groupCode, op.userLevel});
    int best = 0;
    bool granted = false;
    for (const PacketRow& row : rows.rows) {
        const std::string type = TextOf(rows, row, "ObjectType");
        const int rank = type == "U" ? 3 : type == "G" ? 2 : 1;
        if (rank <= best) continue;
        best = rank;
        granted = TextOf(rows, row, "IsValid") == "Y";
    }
    return granted;
}

void AskOrderRules(SqliteDatabase& db, OrderRoad road, const OrderCaller& caller, const std::string& orderCode) {
    OrderFacts order;
    {
        static const std::string headSql =
            "SELECT ORDERFROM, ORDERSTATUS, BATCHCODE, CREATEUSER, CREATEGROUP, HOLDCONNECTION, "
            "ORDERSTATUS = 'B' AND FAILTIME < ?3 AS LAPSED FROM QOR_ORDER_SHOW WHERE NODECODE = ?1 AND ORDERCODE = ?2";
        SqliteStatement& head = db.Cached(headSql);
        StatementReset reset{head};
        head.BindAll({caller.op.nodeCode, orderCode, NowText()});
        if (!head.Step()) Refuse("order-of-the-node", "the order '" + orderCode + "' is not of the node");
        order = {ColumnString(head, 0), ColumnString(head, 1), ColumnString(head, 2),
                 ColumnString(head, 3), ColumnString(head, 4), ColumnString(head, 5)};
        // A booking past its lapse time is the sweep's, whether or not it ran yet.
        if (!head.ColumnIsNull(6) && head.ColumnInt(6) != 0)
            Refuse("booking-lapsed", "the booking '" + orderCode + "' has lapsed");
    }

    const OrderRule* kindRule = nullptr;
    for (const OrderRule& rule : Book()) {
        if (rule.road != road || !OneOf(rule.sources, order.source) || !OneOf(rule.states, order.status)) continue;
        if ((rule.cart == Cart::No && !order.cart.empty()) || (rule.cart == Cart::Yes && order.cart.empty()))
            continue;
        kindRule = &rule;
        break;
    }
    // Told only to a refusal: every allowed write would build it for nothing.
    const auto which = [&] {
        return "the order '" + orderCode + "' (source '" + order.source + "', state '" + order.status + "'" +
               (order.cart.empty() ? "" : ", of a cart") + ")";
    };
    if (!kindRule) {
        const std::string roadName = RoadName(road);
        Refuse(roadName + "-of-this-kind", "no " + roadName + " of " + which());
    }

    const BoxOfficeOperator& op = caller.op;
    switch (kindRule->who) {
    case Who::Holder:
        if (order.holder.empty() || order.holder != caller.connection || order.createUser != op.userCode ||
            order.createGroup != op.groupCode)
            Refuse(kindRule->name, which() + " is held by another till");
        break;
    case Who::SalePoint:
        if (order.createGroup != op.groupCode)
            Refuse(kindRule->name, which() + " is not of the sale point '" + op.groupCode + "'");
        break;
    case Who::Right:
        if (!HandlingGranted(db, op, kindRule->right))
            Refuse(kindRule->name, "the operator '" + op.userCode + "' lacks the right " + kindRule->right);
        break;
    case Who::CreatorOrCentre:
        if (order.createUser != op.userCode &&
            !(HandlingGranted(db, op, kindRule->right) && !TicketCentreOf(db, op.userCode).empty() &&
              AnsweringGroupOf(db, op.nodeCode, order.createGroup) == TicketCentreOf(db, op.userCode)))
            Refuse(kindRule->name, which() + " is another operator's, and '" + op.userCode +
                                       "' lacks the right " + kindRule->right + " over its group");
        break;
    case Who::Node: break;
    }
}

bool OrderRulesAllow(SqliteDatabase& db, OrderRoad road, const OrderCaller& caller, const std::string& orderCode) {
    try {
        AskOrderRules(db, road, caller, orderCode);
        return true;
    } catch (const OrderRuleRefused&) {
        return false;
    }
}

}  // namespace qor::platform
