// Customer info of a demo order: what the form opens with, what "保存并打印"
// writes to the customer row and the order head, that a second save updates
// instead of inserting, the delivery-note packet, and the items text.

#include <gtest/gtest.h>

#include "CADBPipe.h"
#include "OrderShowClientInfo.h"
#include "ClientTestSupport.h"
#include "OrderShowTestSupport.h"
#include "ServerConnection.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::DialogRecord;
using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;
using testing::Column;
using testing::TypeCustomer;

// The form's data with the printer dialog and the printing package recorded.
class RecordingClientInfo : public TTicketOfficeClientInfoData {
public:
    // ChoosePrinter hands back this value, so a test picks the printer by setting it and simulates
    // a cancelled printer dialog by resetting it to nullopt.
    std::optional<std::string> printer = std::string("DeliveryDesk");
    // One entry per PrintShippingList call, in call order, holding the packet and the printer name
    // it was given.
    std::vector<std::pair<DataPacket, std::string>> printed;
    // Counts calls to ShippingListReportPrintSet; each call also checks that no packet and an
    // empty printer name were passed.
    int setUps = 0;
    // Each SetBusy argument in call order, so a test can check that the hourglass is switched on
    // and then off again.
    std::vector<bool> busy;

protected:
    std::optional<std::string> ChoosePrinter() override { return printer; }
    // Records the print instead of printing, so a test can open the packet with a TClientDataSet
    // and read its fields.
    void PrintShippingList(const DataPacket& packet, const std::string& name) override {
        printed.emplace_back(packet, name);
    }
    void ShippingListReportPrintSet(const DataPacket* packet, const std::string& name) override {
        EXPECT_EQ(packet, nullptr);
        EXPECT_EQ(name, "");
        ++setUps;
    }
    void SetBusy(bool on) override { busy.push_back(on); }
};

// Records each SetClientEditsEnabled call. A successful first save is expected to leave exactly
// one false here, and a failed save none.
class ClientEditControls : public testing::RecordingControls {
public:
    void SetClientEditsEnabled(bool enabled) override { clientEdits.push_back(enabled); }
    std::vector<bool> clientEdits;
};

// Answers 0 to the writes whose statement holds `part`; the rest goes on to the demo.
class FailingWrites : public platform::IServerConnection {
public:
    // Wraps the inner connection. Reads and logins pass straight through, so only the writes
    // chosen by `part` fail.
    FailingWrites(std::shared_ptr<platform::IServerConnection> inner, std::string part)
        : inner_(std::move(inner)), part_(std::move(part)) {}
    DataPacket GetData(const std::string& c, const std::string& sql, const std::vector<Variant>& p) override {
        return inner_->GetData(c, sql, p);
    }
    int ExecSQL(const std::string& c, const std::string& sql, const std::vector<Variant>& p) override {
        // A plain substring match on the statement text. Returning 0 affected rows is how a failed
        // write is shown to the form. For example, with part "QOR_ORDER_CLIENT_SHOW" only
        // statements naming that table fail.
        return sql.find(part_) != std::string::npos ? 0 : inner_->ExecSQL(c, sql, p);
    }
    std::optional<platform::OperatorInfo> Login(const std::string& u, const std::string& p) override {
        return inner_->Login(u, p);
    }

private:
    std::shared_ptr<platform::IServerConnection> inner_;
    std::string part_;
};

// Adds a form opener, server readers for the customer row and the order head, and a field setter
// to the order fixture.
class ClientInfoTest : public testing::OrderShowTest {
protected:
    // The opener's hand-over, as the sale dialog gives it.
    void OpenForm(RecordingClientInfo& form, TCDTicketOfficeOrderShow& m) {
        // Every property is assigned before FormShow, because the tests check what FormShow builds
        // from them (the new-record flag, the customer row). ProductCode is not handed over; the
        // form is expected to find it itself.
        form.setContext(context_);
        form.OrderCode = m.OrderCode();
        form.OrderCreateTime = m.cdsOrder.FieldByName("CREATETIME").AsDateTime();
        form.OrderFrom = m.cdsOrder.FieldByName("OrderFrom").AsString();
        form.Receivables = m.cdsOrder.FieldByName("RECEIVABLES").AsFloat();
        // The items text comes from the module, so the delivery note carries the same text the
        // module builds.
        form.ItemsInfo = m.ShippingItemsText();
        form.ProductName = "歌剧《茶花女》";
        form.PlaceName = "东方大剧院歌剧厅";
        form.FormShow();
    }
    // The controls are attached before OrderGather. The happen time and product name set here give
    // ShippingItemsText its title line.
    void Prepare(TCDTicketOfficeOrderShow& m) {
        m.SetControls(&controls);
        m.SetHappenTime("2026-12-17 19:30:00");
        m.SetProductName("歌剧《茶花女》");
        m.OrderGather();
    }
    // The order's customer rows and head columns on the server, one text per row.
    std::vector<std::string> Stored(const std::string& orderCode) {
        // Reads through QOR_ORDER_CLIENT_MASKED and joins the columns with '|', one string per
        // row. A duplicate insert therefore shows as two entries, and an order with no row as an
        // empty vector.
        platform::TCADBPipe pipe;
        TClientDataSet rows;
        // IDENTTYPEID is coalesced to 'null', so a stored 0 and a stored NULL read differently.
        // For example, "王小明|0|..." proves 0 was written, not NULL.
        rows.SetData(pipe.GetData(context_,
                                  "SELECT CNAME || '|' || COALESCE(IDENTTYPEID, 'null') || '|' || IDENTCODE || '|' || "
                                  "TEL || '|' || CELLPHONE || '|' || CADDRESS || '|' || COMMENT || '|' || PRODUCTCODE "
                                  "AS R FROM QOR_ORDER_CLIENT_MASKED WHERE ORDERCODE = ?",
                                  {orderCode}));
        return Column(rows, "R");
    }
    // Returns "" when the order has no head row. INVOICEHEAD and FETCHWAY are coalesced to 'null',
    // so an expected "||3|-1|-1" proves both were stored as empty text rather than NULL.
    std::string Head(const std::string& orderCode) {
        platform::TCADBPipe pipe;
        TClientDataSet rows;
        rows.SetData(pipe.GetData(context_,
                                  "SELECT COALESCE(INVOICEHEAD, 'null') || '|' || COALESCE(FETCHWAY, 'null') || '|' || "
                                  "CLIENTTYPE || '|' || MEMBERID || '|' || MEMBERCLASSID AS R FROM QOR_ORDER_SHOW "
                                  "WHERE ORDERCODE = ?",
                                  {orderCode}));
        return rows.IsEmpty() ? "" : rows.FieldByName("R").AsString();
    }
    // Typing into a control of the form: the row goes into edit first.
    static void Set(RecordingClientInfo& form, const char* field, const std::string& value) {
        // The dataset must be in edit state before a field is set. Edit on a row that is already
        // being edited keeps the edits already made.
        form.cdsClientInfo.Edit();
        form.cdsClientInfo.FieldByName(field).SetAsString(value);
    }

    // Shared by the fixture and handed to the module in Prepare; the form's save is expected to
    // reach it through the module's controls.
    ClientEditControls controls;
};

TEST_F(ClientInfoTest, NewOrderOpensWithTheSaleCustomerAndSavingInsertsThenUpdates) {
    Open("P0000001", "H1");
    // WithOrder reports whether the body ran; the check after it keeps the assertions inside from
    // being silently skipped.
    const bool reached = WithOrder(FreeSeats("B", 2), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m);
        // The sale page's name and mobile are what the new form must open with.
        TypeCustomer(m, "王小明", "13800000000");
        RecordingClientInfo form;
        OpenForm(form, m);
        // No customer row exists yet for this order, so the first save must insert.
        EXPECT_TRUE(form.IsNewClientInfo);
        EXPECT_EQ(form.ProductCode, "P0000001");
        EXPECT_FALSE(form.cdsIdentType.IsEmpty());
        // The delivery-way list must hold exactly these three names, in this order.
        EXPECT_EQ(Column(form.cdsFetchWay, "NAME"), (std::vector<std::string>{"现场取票", "送票上门", "配送至网点"}));
        TClientDataSet& info = form.cdsClientInfo;
        ASSERT_EQ(info.RecordCount(), 1);
        EXPECT_EQ(info.FieldByName("CNAME").AsString(), "王小明");
        EXPECT_EQ(info.FieldByName("CELLPHONE").AsString(), "13800000000");
        // The identity type and the delivery way start NULL, while the text fields start as empty
        // strings.
        for (const char* field : {"IDENTTYPEID", "FETCHWAY"}) EXPECT_TRUE(info.FieldByName(field).IsNull()) << field;
        for (const char* field : {"IDENTCODE", "TEL", "CADDRESS", "INVOICEHEAD", "COMMENT"})
            EXPECT_EQ(info.FieldByName(field).AsString(), "") << field;

        Set(form, "TEL", "010-6655");
        Set(form, "CADDRESS", "北京市东城区");
        Set(form, "COMMENT", "下午送");
        // A true result means the form may close. A false result appears only with invalid data or
        // a failed write.
        ASSERT_TRUE(form.SaveAndPrint());
        // A successful save shows no dialog at all.
        EXPECT_TRUE(dialogs_->Empty());
        // No identity type saves as 0; no delivery way as empty text; no member as ClientType 3.
        EXPECT_EQ(Stored(m.OrderCode()),
                  (std::vector<std::string>{"王小明|0||010-6655|13800000000|北京市东城区|下午送|P0000001"}));
        EXPECT_EQ(Head(m.OrderCode()), "||3|-1|-1");
        // After the insert the flag flips, so the next save in this form takes the update path.
        EXPECT_FALSE(form.IsNewClientInfo);
        EXPECT_EQ(controls.clientEdits, std::vector<bool>{false});

        // Saving again in the same form updates the one row.
        Set(form, "CNAME", "王大明");
        // The delivery way is a code; the head shows it as "2" after this save.
        Set(form, "FETCHWAY", "2");
        Set(form, "INVOICEHEAD", "某公司");
        ASSERT_TRUE(form.SaveAndPrint());
        // Still a single row after the second save, which proves the update path and not a second
        // insert.
        EXPECT_EQ(Stored(m.OrderCode()),
                  (std::vector<std::string>{"王大明|0||010-6655|13800000000|北京市东城区|下午送|P0000001"}));
        EXPECT_EQ(Head(m.OrderCode()), "某公司|2|3|-1|-1");
        // The sale page's customer row took the name.
        EXPECT_EQ(m.cdsClient().FieldByName("CNAME").AsString(), "王大明");

        // Opened again for the same order: the saved values, and a save updates.
        RecordingClientInfo again;
        // A fresh form on an order that already has a row opens with the stored values and
        // IsNewClientInfo false.
        OpenForm(again, m);
        EXPECT_FALSE(again.IsNewClientInfo);
        EXPECT_EQ(again.cdsClientInfo.FieldByName("CNAME").AsString(), "王大明");
        EXPECT_EQ(again.cdsClientInfo.FieldByName("FETCHWAY").AsString(), "2");
        EXPECT_EQ(again.cdsClientInfo.FieldByName("INVOICEHEAD").AsString(), "某公司");
        EXPECT_EQ(again.cdsClientInfo.FieldByName("CADDRESS").AsString(), "北京市东城区");
        Set(again, "IDENTCODE", "110101");
        ASSERT_TRUE(again.SaveAndPrint());
        // Only IDENTCODE changed, so the same single row carries the new number.
        EXPECT_EQ(Stored(m.OrderCode()),
                  (std::vector<std::string>{"王大明|0|110101|010-6655|13800000000|北京市东城区|下午送|P0000001"}));
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientInfoTest, DeliveryNotePacketCarriesTheOrderAndTheSavedCustomer) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 2), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m);
        TypeCustomer(m, "王小明", "13800000000");
        RecordingClientInfo form;
        OpenForm(form, m);
        Set(form, "TEL", "010-6655");
        Set(form, "CADDRESS", "北京市东城区");
        Set(form, "INVOICEHEAD", "某公司");
        // The clock is pinned during the save, because ShippingTime is expected to be the save
        // time and not the order's creation time.
        ScopedClock clock(EncodeDateTime(2026, 12, 15, 9, 30));
        ASSERT_TRUE(form.SaveAndPrint());
        // Exactly one print, sent to the printer name that ChoosePrinter returned.
        ASSERT_EQ(form.printed.size(), 1u);
        EXPECT_EQ(form.printed[0].second, "DeliveryDesk");
        TClientDataSet note;
        note.SetData(form.printed[0].first);
        ASSERT_EQ(note.RecordCount(), 1);
        // Both the names and the order of the packet's fields are checked, as the report reads
        // them by name in this layout.
        const std::vector<std::string> fields{"Ordercode",     "OrderDate",   "CustomerName", "CustomerPhone",
                                              "OrderFrom",     "ShippingAddress", "ShippingTime", "InvoiceHeader",
                                              "Comment",       "ProductName", "ProductHappenTime", "PlaceName",
                                              "TotalPrice",    "ItemsInfo",   "ShippingUser"};
        ASSERT_EQ(note.FieldCount(), static_cast<int>(fields.size()));
        for (int i = 0; i < note.FieldCount(); ++i) EXPECT_EQ(note.Fields(i).FieldName(), fields[i]);
        EXPECT_EQ(note.FieldByName("Ordercode").AsString(), m.OrderCode());
        EXPECT_EQ(note.FieldByName("CustomerName").AsString(), "王小明");
        EXPECT_EQ(note.FieldByName("CustomerPhone").AsString(), "010-6655");  // the telephone, not the mobile
        EXPECT_EQ(note.FieldByName("ShippingAddress").AsString(), "北京市东城区");
        EXPECT_EQ(note.FieldByName("InvoiceHeader").AsString(), "某公司");
        EXPECT_EQ(note.FieldByName("ShippingTime").AsDateTime(), EncodeDateTime(2026, 12, 15, 9, 30));
        EXPECT_EQ(note.FieldByName("OrderDate").AsDateTime(), m.cdsOrder.FieldByName("CREATETIME").AsDateTime());
        EXPECT_DOUBLE_EQ(note.FieldByName("TotalPrice").AsFloat(), m.cdsOrder.FieldByName("RECEIVABLES").AsFloat());
        // The title line, then the price×seats items. ShippingItemsTextTest spells out the format.
        EXPECT_EQ(note.FieldByName("ItemsInfo").AsString(), "12月17日《歌剧《茶花女》》\r\n980×2 \r\n");
        // Parses the fixture's context string to get the logged-in clerk, whose name the note must
        // carry as ShippingUser.
        TQORContext clerk;
        clerk.SetAsString(context_);
        ASSERT_FALSE(clerk.LoginUserName().empty());
        EXPECT_EQ(note.FieldByName("ShippingUser").AsString(), clerk.LoginUserName());

        // "配送单配置" hands over no packet and no printer, under the hourglass.
        form.OpenShippingListSetup();
        EXPECT_EQ(form.setUps, 1);
        EXPECT_EQ(form.busy, (std::vector<bool>{true, false}));

        // A cancelled printer dialog prints nothing; the data is saved all the same.
        form.printer.reset();
        Set(form, "COMMENT", "改");
        EXPECT_TRUE(form.SaveAndPrint());
        EXPECT_EQ(form.printed.size(), 1u);
        // The changed comment sits between '|' separators in the stored row, so the save took
        // effect without a print.
        EXPECT_NE(Stored(m.OrderCode()).at(0).find("|改|"), std::string::npos);
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientInfoTest, MemberValuesFillTheRowAndTheHead) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 1), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m);
        platform::TCADBPipe pipe;
        TClientDataSet types;
        // Takes any one identity type from the table, so the case needs no fixed id.
        types.SetData(pipe.GetData(context_, "SELECT IDENTTYPEID, IDENTTYPENAME FROM QOR_MEMBER_IDENTTYPE LIMIT 1"));
        ASSERT_FALSE(types.IsEmpty());
        // A known type name must map to its id; a name not in the table must map to "-1", which is
        // then stored as is.
        const std::pair<std::string, std::string> cases[] = {
            {types.FieldByName("IDENTTYPENAME").AsString(), types.FieldByName("IDENTTYPEID").AsString()},
            {"没有的证件", "-1"}};
        for (const auto& [typeName, expectedId] : cases) {
            SCOPED_TRACE(typeName);
            TMemberInfoNodeData member;
            member.Name = "会员甲";
            member.MemberID = "88";
            member.MemberClassID = "3";
            member.CertificateTypeName = typeName;
            member.CertificateNum = "110101199001011234";
            member.Phone = "010-1";
            member.Mobile = "139";
            member.Address = "上海";
            RecordingClientInfo form;
            // Set before OpenForm, so FormShow fills the row from the member instead of from the
            // sale page.
            form.MemberNode = &member;
            OpenForm(form, m);
            EXPECT_EQ(form.cdsClientInfo.FieldByName("IDENTTYPEID").AsString(), expectedId);
            EXPECT_EQ(form.cdsClientInfo.FieldByName("CNAME").AsString(), "会员甲");
            EXPECT_EQ(form.cdsClientInfo.FieldByName("CADDRESS").AsString(), "上海");
            ASSERT_TRUE(form.SaveAndPrint());
            EXPECT_EQ(Stored(m.OrderCode()),
                      (std::vector<std::string>{"会员甲|" + expectedId + "|110101199001011234|010-1|139|上海||P0000001"}));
            // With a member the head gets ClientType 1 and the member's id and class, against 3,
            // -1 and -1 without one.
            EXPECT_EQ(Head(m.OrderCode()), "||1|88|3");
            // Deleting the row makes the next case's form new again, and the check for 1 proves
            // exactly one row was written.
            ASSERT_EQ(ExecSQL("DELETE FROM QOR_ORDER_CLIENT_SHOW WHERE ORDERCODE = ?", {m.OrderCode()}), 1);
        }
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientInfoTest, TwoFormsOpenedOnANewOrderSaveOneRow) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 1), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m);
        RecordingClientInfo first, second;
        // Both forms are opened before either saves, so both start with IsNewClientInfo true.
        OpenForm(first, m);
        OpenForm(second, m);
        ASSERT_TRUE(first.IsNewClientInfo && second.IsNewClientInfo);
        Set(first, "CNAME", "先");
        Set(second, "CNAME", "后");
        EXPECT_TRUE(first.SaveAndPrint());
        EXPECT_TRUE(second.SaveAndPrint());
        EXPECT_TRUE(dialogs_->Empty());
        // A single row with the later name: the second form's save is expected to update the row
        // the first inserted, not add a duplicate.
        EXPECT_EQ(Stored(m.OrderCode()), (std::vector<std::string>{"后|0||||||P0000001"}));
    });
    EXPECT_TRUE(reached);
}

TEST_F(ClientInfoTest, EmptyNameAndFailedWritesKeepTheFormOpen) {
    Open("P0000001", "H1");
    const bool reached = WithOrder(FreeSeats("B", 1), [&](TCDTicketOfficeOrderShow& m) {
        Prepare(m);
        RecordingClientInfo form;
        OpenForm(form, m);
        // An empty name fails validation. The save then shows the required-field prompt, writes
        // nothing and keeps the form open.
        EXPECT_FALSE(form.DataValid());
        EXPECT_FALSE(form.SaveAndPrint());
        EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Prompt, "必填字段不能为空。", "操作提示"}}));
        EXPECT_TRUE(Stored(m.OrderCode()).empty());

        // Kept so the real connection can be restored right after each failing save.
        const std::shared_ptr<platform::IServerConnection> demo = platform::SharedServer();
        Set(form, "CNAME", "李四");
        // The first case fails the customer-row write. The second fails the order-head write; its
        // pattern keeps the trailing space as written.
        for (const char* failing : {"QOR_ORDER_CLIENT_SHOW", "QOR_ORDER_SHOW "}) {
            SCOPED_TRACE(failing);
            dialogs_->Clear();
            platform::SetServer(std::make_shared<FailingWrites>(demo, failing));
            const bool closes = form.SaveAndPrint();
            // Restored before any check, so the fixture's own queries below run on the demo
            // server.
            platform::SetServer(demo);
            EXPECT_FALSE(closes);
            EXPECT_EQ(dialogs_->Records(), (std::vector<DialogRecord>{{DialogKind::Error, "保存失败", "错误"}}));
            EXPECT_TRUE(form.printed.empty());
            // A failed save neither prints nor disables the customer edits.
            EXPECT_TRUE(controls.clientEdits.empty());
        }
        // The customer row of the second attempt stayed; the next save updates it.
        EXPECT_EQ(Stored(m.OrderCode()).size(), 1u);
        EXPECT_FALSE(form.IsNewClientInfo);
        Set(form, "CNAME", "李五");
        EXPECT_TRUE(form.SaveAndPrint());
        // The adjacent literals join into "李五|0||||||P0000001": five empty text columns between
        // the 0 and the product code.
        EXPECT_EQ(Stored(m.OrderCode()), (std::vector<std::string>{"李五|0|||||" "|P0000001"}));
        // The head is written once a save fully succeeds, with the no-member values.
        EXPECT_EQ(Head(m.OrderCode()), "||3|-1|-1");
    });
    EXPECT_TRUE(reached);
}

TEST(ShippingItemsTextTest, TitleLineThenTwoItemsALine) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, int>> levels;  // price, seats
        std::string expected;
    };
    // The date becomes a two-digit month and day in the title. Items follow two per line, each
    // written as price×seats plus a space, and every line ends in CRLF. For example, three levels
    // give "180×2 120×1 \r\n80×4 \r\n".
    const Case cases[] = {
        {"two levels on one line", {{180, 2}, {99.5, 1}}, "03月05日《X》\r\n180×2 99.5×1 \r\n"},
        {"three levels on two lines", {{180, 2}, {120, 1}, {80, 4}}, "03月05日《X》\r\n180×2 120×1 \r\n80×4 \r\n"},
        {"no price or no seats is no item", {{0, 3}, {280, 0}, {50.25, 1}}, "03月05日《X》\r\n50.25×1 \r\n"},
        {"no items", {}, "03月05日《X》\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet levels;
        levels.AddField("PRICE", FieldType::Float);
        levels.AddField("SEATAMOUNT", FieldType::Integer);
        levels.CreateDataSet();
        for (const auto& [price, seats] : c.levels) {
            levels.Append();
            levels.FieldByName("PRICE").SetAsFloat(price);
            levels.FieldByName("SEATAMOUNT").SetAsInteger(seats);
            levels.Post();
        }
        // The cursor is put on the first record so the check afterwards can tell whether the
        // function moved it.
        levels.First();
        EXPECT_EQ(ShippingItemsText(levels, EncodeDateTime(2026, 3, 5, 19, 30), "X"), c.expected);
        // An empty dataset has no record position to compare, hence the IsEmpty alternative.
        EXPECT_TRUE(levels.IsEmpty() || levels.RecNo() == 1);  // the cursor stays
    }
}

}  // namespace
}  // namespace qor
