// A sale and a release from the seat map to the server and back, over the
// demo theatre: two sale points pick the same seats, one gets the order,
// settles it and issues its tickets; the map then shows the seats sold.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "BoxOfficeTestSupport.h"
#include "CADBPipe.h"
#include "CDTicketOfficeShow.h"
#include "DemoChoices.h"
#include "QORClientDataSet.h"
#include "RecordingTicketFace.h"
#include "RecordingDialogService.h"
#include "ScriptedScreens.h"
#include "ScriptedSeatMap.h"
#include "TicketOfficeShowImpl.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::FieldType;
using platform::RowKind;
using platform::Variant;

// One clerk's main form: its module, business object, map and screens.
struct Clerk {
    explicit Clerk(const std::string& context) {
        module.SetSeatMap(&map);
        module.SetScreens(&screens);
        module.SetContext(context);
        impl.SetContext(context);
    }
    // Runs `body` with this clerk's business object as the global one.
    template <typename F>
    void Act(F&& body) {
        TTicketOfficeShowImpl* const outer = TicketOfficeShowImpl;
        TicketOfficeShowImpl = &impl;
        body();
        TicketOfficeShowImpl = outer;
    }
    void Open(const std::string& product, const std::string& section) {
        screens.choices.push_back(testing::HallChoice(product));
        screens.sections.push_back(section);
        Act([&] { module.actSelectProductExecute(); });
    }
    std::string SeatStatus(std::int64_t seat) {
        return module.cdsSeat.Locate("SEATCODE", Variant(seat)) ? module.cdsSeat.FieldByName("STATUS").AsString()
                                                                : std::string("?");
    }

    TTicketOfficeShowImpl impl;
    TCDTicketOfficeShow module;
    testing::ScriptedSeatMap map{module};
    testing::ScriptedScreens screens;
};

}  // namespace

class WholeSaleTest : public ::testing::Test {
protected:
    // `count` free ordinary seats of one level on the clerk's map.
    static std::vector<std::int64_t> FreeSeats(Clerk& clerk, const std::string& level, int count) {
        std::vector<std::int64_t> seats;
        auto& ds = clerk.module.cdsSeat;
        for (ds.First(); !ds.Eof() && static_cast<int>(seats.size()) < count; ds.Next())
            if (ds.FieldByName("STATUS").AsString() == "F" && ds.FieldByName("KIND").AsString() == "N" &&
                ds.FieldByName("PRICELEVEL").AsString() == level)
                seats.push_back(ds.FieldByName("SEATCODE").AsInteger());
        return seats;
    }

    // The order packet priced at list prices, as the sale dialog hands it to
    // the settlement: the level rows of the held seats and the receivables.
    static DataPacket PricedOrder(Clerk& clerk, double& total) {
        DataPacket order = clerk.impl.OrderData().Data();
        platform::PacketRow& head = order.rows.at(0);
        auto at = [&order](const char* name) { return static_cast<std::size_t>(order.FieldIndex(name)); };
        DataPacket& levels = *head.values[at("qryDiscount")].GetDataSet();
        auto lf = [&levels](const char* name) { return static_cast<std::size_t>(levels.FieldIndex(name)); };
        total = 0;
        auto& prices = clerk.module.cdsPrice;
        for (std::string_view letter : FPriceLevel) {
            const std::string level(letter);
            int seats = 0;
            auto& ds = clerk.module.cdsSeat;
            for (ds.First(); !ds.Eof(); ds.Next())
                if (ds.FieldByName("ORDERCODE").AsString() == clerk.impl.OrderCode() &&
                    ds.FieldByName("PRICELEVEL").AsString() == level)
                    ++seats;
            const double price = prices.Locate("PRICELEVEL", Variant(level)) ? prices.FieldByName("PRICE").AsFloat() : 0;
            platform::PacketRow row;
            row.kind = RowKind::Inserted;
            row.values.resize(levels.fields.size());
            row.values[lf("NODECODE")] = Variant("01");
            row.values[lf("ORDERCODE")] = Variant(clerk.impl.OrderCode());
            row.values[lf("PRICELEVEL")] = Variant(level);
            row.values[lf("SEATAMOUNT")] = Variant(std::int64_t{seats});
            row.values[lf("DISCOUNT")] = Variant(std::int64_t{100});
            row.values[lf("PRICE")] = Variant(price);
            row.values[lf("TICKETPRICE")] = Variant(price);
            row.values[lf("TOTALPRICE")] = Variant(price * seats);
            row.values[lf("PRINTORIGINAL")] = Variant("N");
            levels.rows.push_back(std::move(row));
            total += price * seats;
        }
        head.values[at("RECEIVABLES")] = Variant(total);
        head.values[at("SALECLASSCODE")] = Variant("SC01");
        return order;
    }

    static DataPacket PayLines(const std::vector<std::pair<std::string, double>>& lines) {
        DataPacket pay;
        pay.fields = {{"PAYMODECODE", FieldType::String, 1, true, {}}, {"RELACCEPTABLES", FieldType::Float, 0, true, {}}};
        for (const auto& [mode, money] : lines) pay.rows.push_back({RowKind::Inserted, {Variant(mode), Variant(money)}, {}});
        return pay;
    }

    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{dialogs_};
    testing::DemoServer demo_;
};

TEST_F(WholeSaleTest, OneSalePointGetsTheSeatsSettlesAndIssuesTheirTicketsOnce) {
    Clerk box(demo_.ContextOf("zhangw"));   // 大剧院售票处
    Clerk other(demo_.ContextOf("liuy"));   // 南京路售票点
    box.Open("P0000001", "H1");
    other.Open("P0000001", "H1");
    const std::vector<std::int64_t> seats = FreeSeats(box, "A", 2);
    ASSERT_EQ(seats.size(), 2u);

    bool dialogRan = false;
    box.screens.onOrderForm = [&](const TCDTicketOfficeShow& module) {
        dialogRan = true;
        // The module wrote the new order onto its selected seats.
        const std::string order = box.impl.OrderCode();
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(module.OrderCode(), order);
        for (auto seat : seats) {
            ASSERT_TRUE(box.module.cdsSeat.Locate("SEATCODE", Variant(seat)));
            EXPECT_EQ(box.module.cdsSeat.FieldByName("ORDERCODE").AsString(), order);
        }

        // Meanwhile the other sale point picks one of the same seats: refused.
        other.map.selected = {seats[1]};
        const std::size_t before = dialogs_->Records().size();
        other.Act([&] { other.module.actSaleExecute(); });
        ASSERT_EQ(dialogs_->Records().size(), before + 1);
        EXPECT_EQ(dialogs_->Last().kind, DialogKind::Error);
        EXPECT_EQ(dialogs_->Last().text, "您选择的座位已经被其他人订掉了,请刷新座位图，重新选择座位");
        EXPECT_EQ(other.screens.saleForms, 0);
        EXPECT_EQ(other.SeatStatus(seats[1]), "B");  // its refreshed map shows the hold

        // The sale dialog's part: the ceiling, the settlement, the tickets.
        box.Act([&] {
            double total = 0;
            const DataPacket priced = PricedOrder(box, total);
            ASSERT_GT(total, 0);
            TQORClientDataSet groupMoney("GroupMoneyData");
            bool needAdd = false;
            ASSERT_TRUE(box.impl.CheckMaxSaleMoney(total, groupMoney, "TC001", "", "P0000001", needAdd));
            EXPECT_TRUE(needAdd);
            box.impl.AccountGroupActualSaleMoney(total, groupMoney, needAdd);
            EXPECT_TRUE(box.impl.AccountFail(order));
            ASSERT_TRUE(box.impl.Account(false, "", "", order, "CC001", "N", "", "", priced, groupMoney.Data(),
                                         PayLines({{"X", total - 100}, {"G", 100}})))
                << dialogs_->Last().text;
            EXPECT_FALSE(box.impl.AccountFail(order));
            EXPECT_FALSE(box.impl.ReleaseSeat(order));  // an accounted order keeps its seats

            for (auto seat : seats) {
                EXPECT_TRUE(box.impl.OutputTicketFail(order, seat));
                TQORClientDataSet ticket("cdsTicket");
                ticket.SetData(box.impl.OutputTicket(seat, "1", "N", "SC01", "P0000001"));
                ASSERT_FALSE(ticket.IsEmpty());
                EXPECT_EQ(ticket.FieldByName("ORDERCODE").AsString(), order);
                EXPECT_FALSE(box.impl.OutputTicketFail(order, seat));
                // A ticket is issued once: until the printer took it, asking
                // again answers the same ticket; afterwards none.
                const std::string barcode = ticket.FieldByName("BARCODE").AsString();
                ticket.SetData(box.impl.OutputTicket(seat, "1", "N", "SC01", "P0000001"));
                EXPECT_EQ(ticket.FieldByName("BARCODE").AsString(), barcode);
                EXPECT_TRUE(box.impl.TicketPrinted(order, seat));
                ticket.SetData(box.impl.OutputTicket(seat, "1", "N", "SC01", "P0000001"));
                EXPECT_TRUE(ticket.IsEmpty() || ticket.FieldByName("ORDERCODE").AsString().empty());
            }
        });
    };
    box.map.selected = {seats[0], seats[1]};
    box.Act([&] { box.module.actSaleExecute(); });
    ASSERT_TRUE(dialogRan);
    EXPECT_EQ(box.screens.saleForms, 1);

    // After the dialog the map is read again: both seats issued.
    for (auto seat : seats) EXPECT_EQ(box.SeatStatus(seat), "O");
    platform::TCADBPipe pipe;
    TQORClientDataSet order("order");
    order.SetData(pipe.GetData(box.impl.ContextText(), "SELECT ORDERSTATUS, SEATCOUNT FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?",
                               {box.impl.OrderCode()}));
    ASSERT_FALSE(order.IsEmpty());
    EXPECT_EQ(order.FieldByName("ORDERSTATUS").AsString(), "O");
    EXPECT_EQ(order.FieldByName("SEATCOUNT").AsInteger(), 2);
}

TEST_F(WholeSaleTest, AReleasedOrderGivesItsSeatsBackAndCannotBeSettled) {
    Clerk box(demo_.ContextOf("zhangw"));
    box.Open("P0000001", "H1");
    const std::vector<std::int64_t> seats = FreeSeats(box, "B", 3);
    ASSERT_EQ(seats.size(), 3u);

    std::string order;
    box.screens.onOrderForm = [&](const TCDTicketOfficeShow&) {
        order = box.impl.OrderCode();
        double total = 0;
        const DataPacket priced = PricedOrder(box, total);
        EXPECT_TRUE(box.impl.ReleaseSeat(order));
        EXPECT_TRUE(box.impl.AccountFail(order));
        // Settling the released order is refused with the order's code.
        EXPECT_FALSE(box.impl.Account(false, "", "", order, "", "N", "", "", priced, DataPacket(),
                                      PayLines({{"X", total}})));
        EXPECT_EQ(dialogs_->Last().text, "SaleAccount QOROrder Update error.");
    };
    box.map.selected = {seats.begin(), seats.end()};
    box.Act([&] { box.module.actSaleExecute(); });
    ASSERT_FALSE(order.empty());
    for (auto seat : seats) EXPECT_EQ(box.SeatStatus(seat), "F");
}

// --- the repair of interrupted printing ----------------------------------------------

// An accounted order of three seats whose printing stopped after the first
// ticket: the map then shows the other two in status "A".
class RepairTest : public WholeSaleTest {
protected:
    RepairTest() : box_(demo_.ContextOf("zhangw")) {
        box_.module.SetTicketFace(&face_);
        box_.Open("P0000001", "H1");
        seats_ = FreeSeats(box_, "A", 3);
        box_.screens.onOrderForm = [this](const TCDTicketOfficeShow&) {
            order_ = box_.impl.OrderCode();
            double total = 0;
            const DataPacket priced = PricedOrder(box_, total);
            TQORClientDataSet groupMoney("GroupMoneyData");
            bool needAdd = false;
            ASSERT_TRUE(box_.impl.CheckMaxSaleMoney(total, groupMoney, "TC001", "", "P0000001", needAdd));
            ASSERT_TRUE(box_.impl.Account(false, "", "", order_, "", "N", "", "", priced, groupMoney.Data(),
                                          PayLines({{"X", total}})))
                << dialogs_->Last().text;
            TQORClientDataSet ticket("ticket");
            ticket.SetData(box_.impl.OutputTicket(seats_[0], "1", "N", "SC01", "P0000001"));
            ASSERT_FALSE(ticket.IsEmpty());
            ASSERT_TRUE(box_.impl.TicketPrinted(order_, seats_[0]));
        };
        box_.map.selected = {seats_.begin(), seats_.end()};
        box_.Act([&] { box_.module.actSaleExecute(); });
    }
    ~RepairTest() override { box_.module.SetTicketFace(nullptr); }

    // The stored tickets of a seat: bar codes in issue order.
    std::vector<std::string> TicketsOf(std::int64_t seat) {
        platform::TCADBPipe pipe;
        TQORClientDataSet rows("tickets");
        rows.SetData(pipe.GetData(box_.impl.ContextText(),
                                  "SELECT BARCODE FROM QOR_TICKET_SHOW WHERE SEATCODE = ? ORDER BY TICKETSERIAL",
                                  {Variant(seat)}));
        std::vector<std::string> codes;
        for (rows.First(); !rows.Eof(); rows.Next()) codes.push_back(rows.FieldByName("BARCODE").AsString());
        return codes;
    }
    void Repair() {
        box_.Act([&] { box_.module.actrepSaleExecute(); });
    }

    Clerk box_;
    testing::RecordingTicketFace face_;
    std::vector<std::int64_t> seats_;
    std::string order_;
};

TEST_F(RepairTest, TheSeatsLeftInPrintingAreIssuedOnceAndASeatIssuedMeanwhileIsPrintedFromItsStoredTicket) {
    ASSERT_EQ(seats_.size(), 3u);
    ASSERT_FALSE(order_.empty());
    EXPECT_EQ(box_.SeatStatus(seats_[0]), "O");
    EXPECT_EQ(box_.SeatStatus(seats_[1]), "A");
    EXPECT_EQ(box_.SeatStatus(seats_[2]), "A");
    // Another screen issues the second seat, and its printer fails; this map
    // shows it in printing, as the server does.
    box_.Act([&] {
        TQORClientDataSet ticket("ticket");
        ticket.SetData(box_.impl.OutputTicket(seats_[1], "1", "N", "SC01", "P0000001"));
        ASSERT_FALSE(ticket.IsEmpty());
    });
    const std::vector<std::string> issuedMeanwhile = TicketsOf(seats_[1]);
    ASSERT_EQ(issuedMeanwhile.size(), 1u);

    dialogs_->SetDefaultConfirm(platform::IDYES);
    Repair();
    ASSERT_EQ(dialogs_->Records().size(), 1u) << dialogs_->Last().text;
    EXPECT_EQ(dialogs_->Last().kind, DialogKind::Confirm);
    EXPECT_EQ(dialogs_->Last().text, "是否确定要将界面中所有正在打印的记录，重新出票?");

    // One ticket per seat, whatever was printed.
    for (auto seat : seats_) EXPECT_EQ(TicketsOf(seat).size(), 1u) << seat;
    EXPECT_EQ(TicketsOf(seats_[1]), issuedMeanwhile);
    // Both seats of the map were printed, the second from its stored ticket, in map order.
    const std::vector<std::string> expected = {issuedMeanwhile[0], TicketsOf(seats_[2])[0]};
    EXPECT_EQ(face_.printed, expected);
    EXPECT_EQ(box_.module.cdsTicket2.FieldByName("ORDERCODE").AsString(), order_);
    EXPECT_FALSE(box_.module.cdsTicket2.FieldByName("FULLSEATNAME").AsString().empty());
    // The seats were read again, unfiltered.
    EXPECT_FALSE(box_.module.cdsSeat.Filtered());
    for (auto seat : seats_) EXPECT_EQ(box_.SeatStatus(seat), "O");

    // Nothing left in printing: said so, nothing printed again.
    face_.printed.clear();
    Repair();
    EXPECT_EQ(dialogs_->Last().kind, DialogKind::Message);
    EXPECT_EQ(dialogs_->Last().text, "没有需重新出票的记录！");
    EXPECT_TRUE(face_.printed.empty());
    EXPECT_FALSE(box_.module.cdsSeat.Filtered());
}

TEST_F(RepairTest, AnsweringNoIssuesNothingAndLiftsTheFilter) {
    ASSERT_EQ(seats_.size(), 3u);
    dialogs_->SetDefaultConfirm(platform::IDNO);
    Repair();
    EXPECT_EQ(dialogs_->Last().kind, DialogKind::Confirm);
    EXPECT_TRUE(face_.printed.empty());
    EXPECT_TRUE(TicketsOf(seats_[1]).empty());
    EXPECT_TRUE(TicketsOf(seats_[2]).empty());
    EXPECT_FALSE(box_.module.cdsSeat.Filtered());
    EXPECT_EQ(box_.SeatStatus(seats_[1]), "A");
}

}  // namespace qor
