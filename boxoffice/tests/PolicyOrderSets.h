/*
 * Builds in-memory datasets for the pricing tests from short descriptions. PoliciesPacket turns
 * each PolicyDesc into a sale-class row that carries its privileges and level terms as nested
 * datasets. PolicySets loads that packet and moves both the sale classes and the first class's
 * levels to their first records. OrderSets builds the order header, one discount row per level at
 * full price, an optional cash pay line and the held seats. The seats are indexed by level and
 * seat number and filtered to hide the levelless row; Statuses, Level and Header read values back
 * after the code under test has run.
 */
#pragma once
// A priced order's datasets (header, level rows, pay lines, seats) and sale
// policies with their level terms and privileges, built from short
// descriptions for the price-calculation tests and the pricing bench.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DataPacket.h"
#include "QORClientDataSet.h"
#include "SaleClassPackets.h"

namespace qor::testing {

// One privilege row of a policy. The members do not follow the column order of
// qrySaleClassPrivileges, so PoliciesPacket maps them explicitly: object, group, level,
// changeDiscount, changePrint, then type.
struct PolicyRight {
    std::string group, object, type, level, changeDiscount, changePrint;
};

// With only code and levels given, the defaults describe a policy sorted "01" that is not a suite
// and is printed. ticketNum and the level terms' total, gift and discount are passed through Opt,
// while every other value is wrapped in Variant directly.
struct PolicyDesc {
    std::string code;
    std::string sort = "01";
    std::string name = "优惠票";
    std::optional<int> ticketNum;
    std::vector<Terms> levels;
    std::vector<PolicyRight> rights = {};
    std::string suite = "N";
    std::string printed = "Y";
};

inline DataPacket PoliciesPacket(const std::vector<PolicyDesc>& policies) {
    // The values pushed for each level row must follow this column order: level, total, gift,
    // discount.
    const std::vector<FieldDef> levelFields = {{"PRICELEVEL", FieldType::String, 1, false, {}},
                                               {"TOTALPRICES", FieldType::Float, 0, false, {}},
                                               {"GIFTNUM", FieldType::SmallInt, 0, false, {}},
                                               {"DISCOUNT", FieldType::SmallInt, 0, false, {}}};
    // The values built from each PolicyRight are written in this order, which differs from the
    // member order of PolicyRight.
    const std::vector<FieldDef> rightFields = {{"OBJECTCODE", FieldType::String, 8, false, {}},
                                               {"GROUPCODE", FieldType::String, 5, false, {}},
                                               {"SALECLASSLEVEL", FieldType::String, 1, false, {}},
                                               {"CHANGEDISCOUNT", FieldType::String, 1, false, {}},
                                               {"CHANGEPRINT", FieldType::String, 1, false, {}},
                                               {"OBJECTTYPE", FieldType::String, 1, false, {}}};
    DataPacket packet;
    // Each DataSet column carries its nested field list, so the per-policy packets built below
    // match it. ISView is always written as "N".
    packet.fields = {{"SALECLASSCODE", FieldType::String, 8, false, {}},
                     {"SORTCODE", FieldType::String, 8, false, {}},
                     {"CNAME", FieldType::String, 64, false, {}},
                     {"TICKETNUM", FieldType::SmallInt, 0, false, {}},
                     {"ISSUITE", FieldType::String, 1, false, {}},
                     {"ISPRINTED", FieldType::String, 1, false, {}},
                     {"qrySaleClassPrivileges", FieldType::DataSet, 0, false, rightFields},
                     {"qrySaleClassLevel", FieldType::DataSet, 0, false, levelFields},
                     {"ISView", FieldType::String, 1, false, {}}};
    // Each policy gets fresh level and right packets, so no rows leak from one policy into the
    // next.
    for (const PolicyDesc& p : policies) {
        DataPacket levels{levelFields, {}};
        for (const Terms& t : p.levels)
            levels.rows.push_back({platform::RowKind::Unchanged,
                                   {Variant(t.level), Opt(t.total), Opt(t.gift), Opt(t.discount)},
                                   {}});
        DataPacket rights{rightFields, {}};
        for (const PolicyRight& r : p.rights)
            rights.rows.push_back({platform::RowKind::Unchanged,
                                   {Variant(r.object), Variant(r.group), Variant(r.level), Variant(r.changeDiscount),
                                    Variant(r.changePrint), Variant(r.type)},
                                   {}});
        // make_shared copies the local packets into the row, so each sale-class row holds its own
        // nested data.
        packet.rows.push_back({platform::RowKind::Unchanged,
                               {Variant(p.code), Variant(p.sort), Variant(p.name), Opt(p.ticketNum),
                                Variant(p.suite), Variant(p.printed), Variant(std::make_shared<DataPacket>(rights)),
                                Variant(std::make_shared<DataPacket>(levels)), Variant("N")},
                               {}});
    }
    return packet;
}

// The policies as the sale-class module holds them, standing on the first.
struct PolicySets {
    // The master moves to its first row before the level dataset is positioned, so Levels() stands
    // on the first level of the first policy.
    explicit PolicySets(const std::vector<PolicyDesc>& policies) {
        saleClass.SetData(PoliciesPacket(policies));
        saleClass.First();
        Levels().First();
    }
    // Both accessors reach the nested dataset through the current sale-class row, so moving
    // saleClass changes what they return.
    platform::TClientDataSet& Levels() { return saleClass.FieldByName("qrySaleClassLevel").NestedDataSet(); }
    platform::TClientDataSet& Rights() { return saleClass.FieldByName("qrySaleClassPrivileges").NestedDataSet(); }
    TQORClientDataSet saleClass{"cdsSaleClass"};
};

// One price level of the order: its list price and seats.
struct OrderLevel {
    std::string level;
    double price;
    int seats;
};

// The order's datasets as the sale dialog's module holds them after the
// gathering: list prices at 100 %, a cash pay line of an earlier amount, and
// the seats held ("B"), ordered by level and seat number. A row without a
// level stands for the change-only rows of the seat delta.
struct OrderSets {
    // The same amount is written to RECEIVABLES and to the cash line's RELACCEPTABLES, so any
    // value the pricing writes can be told apart from it.
    static constexpr double kEarlierAmount = 999;

    // With withPayLine false, the account dataset is created but stays empty.
    explicit OrderSets(const std::vector<OrderLevel>& levels, bool withPayLine = true) {
        order.AddField("ORDERCODE", FieldType::String, 10);
        order.AddField("RECEIVABLES", FieldType::Float);
        order.AddField("SALECLASSCODE", FieldType::String, 8);
        order.AddField("ISSUITE", FieldType::String, 1);
        order.AddField("ISPRINTPRICE", FieldType::String, 1);
        order.AddField("ISGIFT", FieldType::String, 1);
        // Fields must be added before CreateDataSet, and the dataset must exist before the header
        // row is appended.
        order.CreateDataSet();
        order.Append();
        order.FieldByName("ORDERCODE").SetAsString("T0000001");
        order.FieldByName("RECEIVABLES").SetAsFloat(kEarlierAmount);
        order.FieldByName("SALECLASSCODE").SetAsString("OLD");
        order.FieldByName("ISSUITE").SetAsString("N");
        order.FieldByName("ISPRINTPRICE").SetAsString("N");
        order.FieldByName("ISGIFT").SetAsString("N");
        order.Post();

        discount.AddField("PRICELEVEL", FieldType::String, 1, true);
        discount.AddField("SEATAMOUNT", FieldType::Integer);
        discount.AddField("DISCOUNT", FieldType::SmallInt);
        discount.AddField("PRICE", FieldType::Float);
        discount.AddField("TICKETPRICE", FieldType::Float);
        discount.AddField("TOTALPRICE", FieldType::Float);
        discount.CreateDataSet();
        seats.AddField("SEATCODE", FieldType::Integer);
        seats.AddField("SEATNO", FieldType::SmallInt);
        seats.AddField("STATUS", FieldType::String, 1);
        seats.AddField("PRICELEVEL", FieldType::String, 1);
        seats.CreateDataSet();
        // The index is set before any seat is appended, so the backwards seat numbers are read in
        // PRICELEVEL, then SEATNO order.
        seats.SetIndexFieldNames("PRICELEVEL;SEATNO");
        // Seat codes rise in append order. For example, A with 2 seats and B with 1 give A/2 code
        // 1, A/1 code 2 and B/1 code 3; the levelless row then gets code 4.
        int code = 1;
        for (const OrderLevel& l : levels) {
            discount.Append();
            discount.FieldByName("PRICELEVEL").SetAsString(l.level);
            discount.FieldByName("SEATAMOUNT").SetAsInteger(l.seats);
            // A DISCOUNT of 100 with TICKETPRICE equal to PRICE means full list price. TOTALPRICE
            // is price times seats, e.g. 280 × 3 = 840.
            discount.FieldByName("DISCOUNT").SetAsInteger(100);
            discount.FieldByName("PRICE").SetAsFloat(l.price);
            discount.FieldByName("TICKETPRICE").SetAsFloat(l.price);
            discount.FieldByName("TOTALPRICE").SetAsFloat(l.price * l.seats);
            discount.Post();
            // Seat numbers appended backwards, so only the index gives seat order.
            for (int s = l.seats; s >= 1; --s) AddSeat(code++, s, l.level);
        }
        // The levelless seat takes the next free code, and the filter below hides it from any walk
        // over the filtered seats.
        AddSeat(code, 1, "");
        seats.SetFilter("PRICELEVEL <> ''");
        seats.SetFiltered(true);

        account.AddField("PAYMODECODE", FieldType::String, 1);
        account.AddField("RELACCEPTABLES", FieldType::Float);
        account.CreateDataSet();
        if (withPayLine) {
            account.Append();
            account.FieldByName("PAYMODECODE").SetAsString("C");
            account.FieldByName("RELACCEPTABLES").SetAsFloat(kEarlierAmount);
            account.Post();
        }
    }

    // STATUS of the seats of a level, in seat order ("BGB...").
    std::string Statuses(const std::string& level) {
        std::string out;
        // The caller's filter state is saved and restored. With the filter off, the levelless row
        // is also visited, but it only matches a request for level "".
        const bool filtered = seats.Filtered();
        seats.SetFiltered(false);
        // The walk follows the PRICELEVEL;SEATNO index, so statuses come out in ascending seat
        // number even though the seats were appended backwards.
        for (seats.First(); !seats.Eof(); seats.Next())
            if (seats.FieldByName("PRICELEVEL").AsString() == level) out += seats.FieldByName("STATUS").AsString();
        seats.SetFiltered(filtered);
        return out;
    }

    // Returns whether a discount row for that level exists; Level reads from whichever row Locate
    // leaves current.
    bool LocateLevel(const std::string& level) { return discount.Locate("PRICELEVEL", Variant(level)); }
    double Level(const std::string& level, const char* field) {
        LocateLevel(level);
        return discount.FieldByName(field).AsFloat();
    }
    // Reads from the single header row appended by the constructor.
    std::string Header(const char* field) { return order.FieldByName(field).AsString(); }

    TQORClientDataSet order{"cdsOrder"}, discount{"cdsDiscount"}, account{"cdsOrderAccount"},
        seats{"cdsSeatInfo"};

private:
    // Every seat is appended with status "B".
    void AddSeat(int code, int seatNo, const std::string& level) {
        seats.Append();
        seats.FieldByName("SEATCODE").SetAsInteger(code);
        seats.FieldByName("SEATNO").SetAsInteger(seatNo);
        seats.FieldByName("STATUS").SetAsString("B");
        seats.FieldByName("PRICELEVEL").SetAsString(level);
        seats.Post();
    }
};

}  // namespace qor::testing
