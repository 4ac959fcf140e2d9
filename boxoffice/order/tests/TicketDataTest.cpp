// The ticket row of a printed seat with its calculated fields, the choice of
// the ticket face and the fit of its pictures.

#include <gtest/gtest.h>

#include "Clock.h"
#include "OrderShowTestSupport.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;
using testing::Column;

// FitPIC keeps everything up to and including the last '|' and appends the picture. A text with no
// bar is replaced whole, and a picture that is blank after trimming adds nothing, so "abc|old.bmp"
// with "   " gives "abc|".
TEST(FitPICTest, ThePictureReplacesWhatFollowsTheLastBar) {
    struct Case {
        const char* text;
        const char* picture;
        const char* result;
    };
    const Case cases[] = {
        {"abc|old.bmp", "sec1.jpg", "abc|sec1.jpg"},
        {"abc|old.bmp", "", "abc|"},
        {"abc|old.bmp", "   ", "abc|"},
        {"a|b|old.bmp", "sec1.jpg", "a|b|sec1.jpg"},
        {"pic|", " sec1.jpg ", "pic| sec1.jpg "},  // the name goes in untrimmed
        {"old.bmp", "sec1.jpg", "sec1.jpg"},        // no bar: only the picture
        {"old.bmp", "", ""},
        {"", "sec1.jpg", "sec1.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(FitPIC(c.text, c.picture), c.result) << c.text << " + " << c.picture;
}

TEST(OrderStatusNameTest, KnownStatusesHaveTheirNames) {
    // An unlisted status such as "C", and the empty status, both map to an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"N", "(新订单)"}, {"B", "已定座"}, {"P", "收款中"}, {"A", "已记帐"}, {"O", "已出票"}, {"C", ""}, {"", ""}};
    for (const auto& [status, name] : cases) EXPECT_EQ(OrderStatusName(status), name) << status;
}

// Element rows of a face, by their EXTRASTRING only.
class ElementRows : public TQORClientDataSet {
public:
    // Builds an in-memory element set in which every row is typed TSField, so only EXTRASTRING
    // varies between cases; the cursor is left on the first row.
    explicit ElementRows(const std::vector<std::string>& extras) : TQORClientDataSet("elements") {
        AddField("ELEMENTTYPE", FieldType::String, 8);
        AddField("EXTRASTRING", FieldType::String, 255);
        CreateDataSet();
        for (const std::string& extra : extras) {
            Append();
            FieldByName("ELEMENTTYPE").SetAsString("TSField");
            FieldByName("EXTRASTRING").SetAsString(extra);
            Post();
        }
        First();
    }
};

// Going by the cases, a tag matches without regard to case and an unreadable number is skipped. A
// matching tag with no readable number anywhere yields 90, while rows without the tag, or null
// rows, yield 0.
TEST(DueDaysTest, TheDaysComeFromTheFirstReadableDuenumElement) {
    struct Case {
        std::vector<std::string> extras;
        int days;
    };
    const Case cases[] = {
        {{"duenum|30"}, 30},
        {{"pic|", "duenum|x", "DUENUM|7", "duenum|5"}, 7},
        {{"duenum|x"}, 90},
        {{"Duenum"}, 90},  // no bar: the whole text is no number
        {{"pic|face.jpg", "yyyy-mm-dd"}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        ElementRows rows(c.extras);
        // Moving off the first row before the call lets the check below prove that DueDays
        // restores the cursor, rather than just ending on row one.
        rows.Next();
        const int at = rows.RecNo();
        EXPECT_EQ(DueDays(&rows), c.days) << ::testing::PrintToString(c.extras);
        EXPECT_EQ(rows.RecNo(), at);  // the control's rows are not moved
    }
    EXPECT_EQ(DueDays(nullptr), 0);
}

// Fixture around a module from MakeModule, with the clock pinned so every computed validity day is
// fixed.
class TicketDataTest : public testing::OrderShowTest {
protected:
    TicketDataTest() : module_(MakeModule()) {}

    // One ticket row as the server's ticket output gives it.
    DataPacket Ticket(platform::DateTime happen, double parValue) {
        // Starts from cdsTicket's own layout so the field indexes match what SetTicketData
        // expects, and then keeps a single row.
        DataPacket packet = module_->cdsTicket.Data();
        packet.rows.clear();
        // The padded strings let the expectations check that the calculated fields trim each part.
        platform::PacketRow row;
        row.values.resize(packet.fields.size());
        auto set = [&](const char* name, Variant value) {
            row.values[static_cast<std::size_t>(packet.FieldIndex(name))] = std::move(value);
        };
        set("BARCODE", Variant("2612150001 "));
        set("PARVALUE", Variant(parValue));
        set("SECTIONNAME", Variant(" 池座"));
        set("FLOORNAME", Variant("一层 "));
        set("ROWNAME", Variant("5排"));
        set("SEATNAME", Variant(" 12号 "));
        set("HAPPENTIME", Variant(happen));
        set("ORDERNO", Variant("P01 "));
        set("TICKETSERIAL", Variant(std::int64_t{42}));
        packet.rows.push_back(std::move(row));
        return packet;
    }

    std::unique_ptr<TCDTicketOfficeOrderShow> module_;
    // The pinned moment is the "today" that Duenum adds days to; with no face elements the
    // validity is that day itself.
    ScopedClock clock_{EncodeDateTime(2026, 12, 15, 10, 30)};
};

TEST_F(TicketDataTest, TheTicketRowNamesTheSeatTheDayAndTheSalePoint) {
    // Seven consecutive days, so each DAYOFWEEK name is checked exactly once.
    const std::pair<int, const char*> days[] = {{20, "星期天"}, {21, "星期一"}, {22, "星期二"}, {23, "星期三"},
                                                {24, "星期四"}, {25, "星期五"}, {26, "星期六"}};
    for (const auto& [day, name] : days) {
        module_->SetTicketData(Ticket(EncodeDateTime(2026, 12, day, 19, 30), 180));
        TClientDataSet& t = module_->cdsTicket;
        EXPECT_EQ(t.FieldByName("DAYOFWEEK").AsString(), name) << day;
        // Each part is trimmed, the parts are joined by single spaces and 座 is appended; QRCODE is
        // the trimmed ORDERNO, then '+', then the trimmed BARCODE.
        EXPECT_EQ(t.FieldByName("FULLSEATNAME").AsString(), "池座 一层 5排 12号座");
        EXPECT_EQ(t.FieldByName("QRCODE").AsString(), "P01+2612150001");
        EXPECT_EQ(t.FieldByName("saleplace").AsString(), "大剧院售票处");
        // The serial 42 is shown zero-padded to five digits.
        EXPECT_EQ(TicketSerialText(t.FieldByName("TICKETSERIAL")), "00042");
    }
    EXPECT_EQ(module_->cdsTicket.FieldByName("Duenum").DisplayLabel, "有效期");
    EXPECT_EQ(module_->cdsTicket.FieldByName("saleplace").DisplayLabel, "代售点");
}

// The sale dialog's ticket, the cart's and the repair road's are filled in
// one place: each names the sale point and the validity date.
TEST_F(TicketDataTest, EveryRoadsTicketNamesTheSalePointAndTheValidity) {
    // The three datasets are filled by SetData alone, so the calculated fields must come from each
    // dataset's own setup and not from SetTicketData.
    const std::pair<const char*, TClientDataSet*> roads[] = {
        {"sale dialog", &module_->cdsTicket}, {"cart", &main_.cdsTicket}, {"repair", &main_.cdsTicket2}};
    for (const auto& [road, ticket] : roads) {
        ticket->SetData(Ticket(EncodeDateTime(2026, 12, 20, 19, 30), 180));
        EXPECT_EQ(ticket->FieldByName("saleplace").AsString(), "大剧院售票处") << road;
        EXPECT_EQ(ticket->FieldByName("Duenum").AsString(), "2026年12月15日") << road;
        EXPECT_EQ(ticket->FieldByName("FULLSEATNAME").AsString(), "池座 一层 5排 12号座") << road;
    }
}

// A level mark that only restates the face value is not printed beside it.
TEST_F(TicketDataTest, AMarkThatIsThePriceIsNotPrintedTwice) {
    const struct {
        const char* mark;
        double value;
        const char* printed;
    } cases[] = {
        {"980元", 980, ""},      {"980", 980, ""},         {" 980.00元 ", 980, ""},
        {"980元", 784, "980元"}, {"VIP", 980, "VIP"},      {"A区980元", 980, "A区980元"},
        {"", 980, ""},
    };
    for (const auto& c : cases) {
        DataPacket ticket = Ticket(EncodeDateTime(2026, 12, 20), c.value);
        ticket.rows[0].values[static_cast<std::size_t>(ticket.FieldIndex("PRICEMARK"))] = Variant(c.mark);
        module_->SetTicketData(ticket);
        EXPECT_EQ(module_->cdsTicket.FieldByName("PRICEMARK").AsString(), c.printed) << c.mark << " / " << c.value;
    }
}

TEST_F(TicketDataTest, AFaceValueWithAFractionIsRoundedToTheCent) {
    // Fractions are rounded to two places, so 93.456 becomes 93.46 and 66.664 becomes 66.66;
    // values that already fit, such as 0.5, stay as they are.
    const std::pair<double, double> cases[] = {{180, 180}, {93.456, 93.46}, {0.5, 0.5}, {66.664, 66.66}};
    for (const auto& [in, out] : cases) {
        module_->SetTicketData(Ticket(EncodeDateTime(2026, 12, 20), in));
        EXPECT_DOUBLE_EQ(module_->cdsTicket.FieldByName("PARVALUE").AsFloat(), out) << in;
        // The record count shows that each SetTicketData replaces the previous row instead of
        // adding to it.
        EXPECT_EQ(module_->cdsTicket.RecordCount(), 1);
    }
}

TEST_F(TicketDataTest, TheValidityDateIsTodayPlusTheFacesDays) {
    testing::RecordingTicketFace face;
    // SetTicketFace hands the face the dialog's ticket set.
    module_->SetTicketFace(&face);
    EXPECT_EQ(face.ticket, &module_->cdsTicket);
    struct Case {
        std::vector<std::string> extras;
        const char* date;
    };
    // The days come from the face's element rows, read as in DueDays: 30, then 7 after skipping an
    // unreadable tag, 90 when no tag is readable, and 0 with no tag at all.
    const Case cases[] = {
        {{"duenum|30"}, "2027年01月14日"},
        {{"duenum|x", "DUENUM|7"}, "2026年12月22日"},
        {{"duenum|x"}, "2027年03月15日"},
        {{"pic|"}, "2026年12月15日"},
    };
    for (const Case& c : cases) {
        ElementRows rows(c.extras);
        face.elements = &rows;
        module_->SetTicketData(Ticket(EncodeDateTime(2026, 12, 20), 180));
        EXPECT_EQ(module_->cdsTicket.FieldByName("Duenum").AsString(), c.date) << ::testing::PrintToString(c.extras);
    }
    // With no element rows the validity falls back to the pinned day.
    face.elements = nullptr;
    module_->SetTicketData(Ticket(EncodeDateTime(2026, 12, 20), 180));
    EXPECT_EQ(module_->cdsTicket.FieldByName("Duenum").AsString(), "2026年12月15日");
}

// --- the ticket face ------------------------------------------------------------------------

class TicketFaceTest : public testing::OrderShowTest {
protected:
    // Opens the product and section, builds a fresh module on the recording face, and returns the
    // style the face set was left on after GetTicketFace reported success.
    std::string LocatedStyle(const std::string& product, const std::string& section) {
        Open(product, section);
        auto module = MakeModule();
        module->SetTicketFace(&face_);
        EXPECT_TRUE(module->GetTicketFace());
        return main_.cdsFace.FieldByName("TICKETSTYLE").AsString();
    }
    // Gives the nested dataset stored in the named field of the face set's current row.
    TClientDataSet& Nested(const char* name) { return main_.cdsFace.FieldByName(name).NestedDataSet(); }

    testing::RecordingTicketFace face_;
};

TEST_F(TicketFaceTest, TheSectionsFaceIsChosenByItsCodeOrItsGroupAndTheGeneralFaceOnlyAsFallback) {
    struct Case {
        const char* product;
        const char* section;
        const char* style;
        const char* picture;
    };
    // Covers three ways a face is picked: by the section's group, chosen even though style 1 lists
    // the section code; by the section code itself; and by the general style 1 only when no other
    // face lists the section.
    const Case cases[] = {
        {"P0000009", "A1", "3", "pic|arena.jpg"},    // listed by the section's group; face 1 lists the section itself
        {"P0000001", "H2", "2", "pic|hall_plan.pic"},  // listed by section code
        {"P0000001", "H1", "1", "pic|hall_plan.png"},  // only the general face lists it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // The calls are cleared for each case, so each case must trigger exactly one UpdateFace,
        // UpdateElements, Repaint sequence.
        face_.calls.clear();
        EXPECT_EQ(LocatedStyle(c.product, c.section), c.style);
        EXPECT_EQ(face_.faces, &main_.cdsFace);
        EXPECT_EQ(face_.elements, &Nested("qryElement"));
        TClientDataSet& elements = Nested("qryElement");
        // The element and face-section cursors are expected back on their first rows after the
        // picture fit.
        EXPECT_EQ(elements.RecNo(), 1);
        ASSERT_TRUE(elements.Locate("ELEMENTTYPE", Variant("TSImage")));
        EXPECT_EQ(elements.FieldByName("EXTRASTRING").AsString(), c.picture);
        EXPECT_EQ(Nested("qryFaceSection").RecNo(), 1);
        EXPECT_EQ(face_.calls, (std::vector<std::string>{"UpdateFace", "UpdateElements", "Repaint"}));
    }
    // One busy on/off pair per located face, for three cases in all.
    EXPECT_EQ(controls_.busyLog, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(TicketFaceTest, WithoutAGeneralFaceTheFacesStayWhereTheWalkLeftThem) {
    // Removing the general face leaves the walk on style 2, the last face it visited, instead of
    // falling back.
    ASSERT_EQ(ExecSQL("DELETE FROM QOR_TICKETFACE_SHOW WHERE PRODUCTCODE = 'P0000001' AND TICKETSTYLE = '1'"), 1);
    EXPECT_EQ(LocatedStyle("P0000001", "H1"), "2");
    EXPECT_EQ(face_.calls, (std::vector<std::string>{"UpdateFace", "UpdateElements", "Repaint"}));
}

TEST_F(TicketFaceTest, AFailingPictureFitIsShownAndTheFaceIsStillRebuilt) {
    Open("P0000001", "H2");
    auto module = MakeModule();
    module->SetTicketFace(&face_);
    // Faces are located before the pictures are fitted; make every element refuse the write.
    main_.cdsFace.First();
    // EXTRASTRING is made read-only in every face's element set, so every picture write fails.
    for (; !main_.cdsFace.Eof(); main_.cdsFace.Next()) Nested("qryElement").FieldByName("EXTRASTRING").SetReadOnly(true);
    module->LocateTicketFace();
    // The failure is reported in exactly one error dialog, the element controls are enabled again,
    // and the face is still updated and repainted.
    ASSERT_EQ(dialogs_->RecordsOf(DialogKind::Error).size(), 1u);
    EXPECT_EQ(dialogs_->Last().caption, "错误");
    EXPECT_FALSE(Nested("qryElement").ControlsDisabled());
    EXPECT_EQ(face_.calls, (std::vector<std::string>{"UpdateFace", "UpdateElements", "Repaint"}));
}

}  // namespace
}  // namespace qor
