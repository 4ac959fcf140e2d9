// The ticket face laid out without Qt: the demo face with a ticket row, the
// display formats of fields, fields the ticket lacks, and what each element
// row's font, colour, alignment and rotation become.

#include <gtest/gtest.h>

#include <zint.h>

#include <map>

#include "ProgramDir.h"
#include "ServerConnection.h"
#include "TicketFaceLayout.h"
#include "TicketFixtures.h"
#include "ValueConvert.h"

namespace qor::platform {
namespace {

using testing::TempDir;

// Indexes a page's items by element number so each test can look an item up whatever order
// LayOutTicket put them in; emplace keeps the first item when two share a number.
std::map<int, TicketItem> ByNumber(const TicketPage& page) {
    std::map<int, TicketItem> items;
    for (const TicketItem& item : page.items) items.emplace(item.number, item);
    return items;
}

// Element rows with a place of their own: element n at (10 n, 20).
class ElementRows {
public:
    // Appends one row and rebuilds ds from every row added so far, so ds always holds all of them;
    // left is ten times the number and top is 20, so element 3 sits at (30, 20). Returning itself
    // lets calls chain.
    ElementRows& Add(int no, const char* type, const char* caption, const char* field, const char* extra = "",
                     const char* style = "", std::int64_t color = 0, int rotation = 0, const char* align = "L") {
        testing::ElementRow row;
        row.number = no;
        row.type = type;
        row.caption = caption;
        row.field = field;
        row.extra = extra;
        row.style = style;
        row.color = color;
        row.rotation = rotation;
        row.align = align;
        row.left = 10 * no;
        row.top = 20;
        rows_.push_back(row);
        testing::MakeElements(ds, rows_);
        return *this;
    }
    TClientDataSet ds{"cdsElement"};

private:
    std::vector<testing::ElementRow> rows_;
};

// A 400 by 200 face with every other setting at its default, for tests that only need a face to
// lay elements on.
TicketFace SmallFace() {
    TicketFace face;
    face.width = 400;
    face.height = 200;
    return face;
}

TEST(TicketFaceLayoutTest, TheDemoFaceWithATicketRow) {
    TempDir dir;
    TClientDataSet faces("cdsFace");
    testing::LoadDemoFaces(dir, testing::kDemoHallProduct, faces);
    TClientDataSet ticket("cdsTicket");
    testing::MakeTicket(ticket);

    const TicketFace face = ReadTicketFace(faces);
    EXPECT_EQ(face.style, "1");
    EXPECT_EQ(face.width, 800);
    EXPECT_EQ(face.height, 325);
    EXPECT_EQ(face.printName, "BOCA-2");
    EXPECT_EQ(face.picture, "face_hall.jpg");

    const std::vector<TicketElement> elements = ReadTicketElements(testing::ElementsOf(faces));
    ASSERT_EQ(elements.size(), 16u);
    const TicketPage page = LayOutTicket(face, elements, &ticket);
    ASSERT_EQ(page.items.size(), 16u);
    std::map<int, TicketItem> items = ByNumber(page);
    // Clears the server connection once layout is done, so later tests do not start with one set.
    SetServer(nullptr);

    EXPECT_EQ(items[1].kind, TicketItemKind::Image);
    EXPECT_EQ(items[1].picture, "");  // "pic|": no section picture fitted yet
    EXPECT_EQ(items[2].text, "歌剧《茶花女》");
    EXPECT_EQ(items[2].font, (TicketFont{"黑体", 14, true, false, false}));
    EXPECT_EQ(items[2].align, TicketAlign::Center);
    EXPECT_EQ(items[3].text, "东方大剧院歌剧厅");
    EXPECT_EQ(items[4].text, "演出时间：2026-12-20 19:30");
    EXPECT_EQ(items[5].text, "星期天");
    EXPECT_EQ(items[6].text, "座位：池座 一楼 5排 12座");
    EXPECT_EQ(items[7].text, "票价：180.00");
    EXPECT_EQ(items[8].text, "A");
    EXPECT_EQ(items[9].kind, TicketItemKind::BarCode);
    EXPECT_EQ(items[9].text, "202612200001000000004217");
    EXPECT_EQ(items[9].symbology, BARCODE_CODE128);
    // The bar code's rect is the element's own place on the face, in the same units as the face's
    // width of 800 and height of 325.
    EXPECT_EQ(items[9].rect, (TicketRect{30, 190, 300, 60}));
    EXPECT_EQ(items[10].kind, TicketItemKind::QRCode);
    // The QR text is the session number of item 15, a plus sign, then the bar code text of item 9.
    EXPECT_EQ(items[10].text, "0001+202612200001000000004217");
    EXPECT_EQ(items[10].symbology, BARCODE_QRCODE);
    EXPECT_EQ(items[11].text, "售票点：总售票处");
    EXPECT_EQ(items[12].text, "流水号：00042");
    EXPECT_EQ(items[13].rect, (TicketRect{615, 40, 175, 60}));
    EXPECT_EQ(items[14].text, "票价：180.00");
    EXPECT_EQ(items[15].text, "场次：0001");
    EXPECT_EQ(items[16].text, "副券");
    EXPECT_EQ(items[16].color, (TicketColor{128, 128, 128}));
    EXPECT_EQ(items[16].align, TicketAlign::Right);
    EXPECT_EQ(items[16].font, (TicketFont{"宋体", 8, false, false, false}));
}

// Reading elements must leave the cursor alone: record 2 stays current, and AfterScroll never
// fires even though all three rows were read.
TEST(TicketFaceLayoutTest, ElementsAreReadWithoutMovingTheCursor) {
    ElementRows rows;
    rows.Add(1, "TSLabel", "a", "").Add(2, "TSLabel", "b", "").Add(3, "TSLabel", "c", "");
    rows.ds.SetRecNo(2);
    int scrolls = 0;
    // The handler is attached only after SetRecNo, so that move is not counted.
    rows.ds.AfterScroll = [&](TClientDataSet&) { ++scrolls; };
    const std::vector<TicketElement> elements = ReadTicketElements(rows.ds);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[2].caption, "c");
    EXPECT_EQ(rows.ds.RecNo(), 2);
    EXPECT_EQ(scrolls, 0);
}

// A field element prints its caption followed by the formatted value. A null value, an unknown
// field name or an empty field name leaves only the caption. A bar code whose field is unknown
// prints its caption as its code. Item 1's extra "0.00" formats 180 as "180.00".
TEST(TicketFaceLayoutTest, FieldsTheTicketLacksPrintTheirCaptionOnly) {
    ElementRows rows;
    rows.Add(1, "TSField", "票价：", "PARVALUE", "0.00")
        .Add(2, "TSField", "观众：", "CLIENTNAME")  // null in the row
        .Add(3, "TSField", "备注：", "NOSUCHFIELD")
        .Add(4, "TSField", "固定", "")
        .Add(5, "TSBarCode", "FIXED-CODE", "NOSUCHFIELD");
    TClientDataSet ticket("cdsTicket");
    testing::MakeTicket(ticket);

    const std::map<int, TicketItem> items = ByNumber(LayOutTicket(SmallFace(), ReadTicketElements(rows.ds), &ticket));
    EXPECT_EQ(items.at(1).text, "票价：180.00");
    EXPECT_EQ(items.at(2).text, "观众：");
    EXPECT_EQ(items.at(3).text, "备注：");
    EXPECT_EQ(items.at(4).text, "固定");
    EXPECT_EQ(items.at(5).text, "FIXED-CODE");

    // No ticket at all, and a ticket with no row: captions only.
    TClientDataSet empty("cdsTicket");
    testing::MakeTicket(empty);
    // EmptyDataSet keeps the fields but removes the only row, so there is no value to read.
    empty.EmptyDataSet();
    const TClientDataSet* noRow = &empty;
    // A null ticket and a ticket with no row must give the same captions. The cast gives the
    // initializer list a single element type.
    for (const TClientDataSet* t : {static_cast<const TClientDataSet*>(nullptr), noRow}) {
        const std::map<int, TicketItem> bare = ByNumber(LayOutTicket(SmallFace(), ReadTicketElements(rows.ds), t));
        EXPECT_EQ(bare.at(1).text, "票价：");
        EXPECT_EQ(bare.at(5).text, "FIXED-CODE");
    }
}

// Date formats use "mm" for month and "nn" for minutes, so 09:07:30 with "hh:nn" gives "09:07". An
// empty format prints the full date and time with seconds. "0" rounds 93.5 to 94. A string field
// ignores any format and prints as stored.
TEST(TicketFaceLayoutTest, DisplayFormatsOfFields) {
    TClientDataSet ticket("cdsTicket");
    ticket.AddField("T", FieldType::DateTime);
    ticket.AddField("F", FieldType::Float);
    ticket.AddField("I", FieldType::Integer);
    ticket.AddField("S", FieldType::String, 20);
    ticket.CreateDataSet();
    ticket.Append();
    ticket.FieldByName("T").SetAsDateTime(EncodeDateTime(2026, 1, 5, 9, 7, 30));
    ticket.FieldByName("F").SetAsFloat(93.5);
    ticket.FieldByName("I").SetAsInteger(42);
    ticket.FieldByName("S").SetAsString("0123");
    ticket.Post();

    const struct {
        const char* field;
        const char* format;
        const char* text;
    } cases[] = {
        {"T", "yyyy-mm-dd hh:nn", "2026-01-05 09:07"},
        {"T", "yyyy年mm月dd日", "2026年01月05日"},
        {"T", "", "2026-01-05 09:07:30"},
        {"F", "0.00", "93.50"},
        {"F", "", "93.5"},
        {"F", "0", "94"},
        {"I", "00000", "00042"},
        {"I", "duenum|30", "42"},  // an element setting, not a format
        {"S", "0.00", "0123"},     // texts print as they stand
    };
    for (const auto& c : cases) {
        bool found = false;
        EXPECT_EQ(FormatTicketValue(ticket, c.field, c.format, found), c.text) << c.field << " " << c.format;
        EXPECT_TRUE(found);
    }
    // found starts as true so the check proves that a missing field sets it to false, with empty
    // text.
    bool found = true;
    EXPECT_EQ(FormatTicketValue(ticket, "NONE", "0.00", found), "");
    EXPECT_FALSE(found);
}

// Style letters pick bold, italic and underline in any case or order. Colours are read as
// 0x00BBGGRR, so 0x0000FF is red. The type and align letters are matched without regard to case,
// and an unknown align such as "X" falls back to left. Rotation is brought into 0 to 359: -90
// becomes 270 and 450 becomes 90.
TEST(TicketFaceLayoutTest, FontsColoursAlignmentAndRotationOfElementRows) {
    ElementRows rows;
    rows.Add(1, "TSLabel", "a", "", "", "BIU", 0x0000FF, 0, "R")
        .Add(2, "tslabel", "b", "", "", "ib", 0xFF0000, -90, "c")
        .Add(3, "TSLabel", "c", "", "", "", 0x00FF00, 450, "X");
    // Only the first row gets a font name and size, so row 2 shows the defaults.
    rows.ds.First();
    rows.ds.Edit();
    rows.ds.FieldByName("FONTNAME").SetAsString("黑体");
    rows.ds.FieldByName("FONTSIZE").SetAsInteger(12);
    rows.ds.Post();

    const std::map<int, TicketItem> items = ByNumber(LayOutTicket(SmallFace(), ReadTicketElements(rows.ds), nullptr));
    EXPECT_EQ(items.at(1).font, (TicketFont{"黑体", 12, true, true, true}));
    EXPECT_EQ(items.at(1).color, (TicketColor{255, 0, 0}));
    EXPECT_EQ(items.at(1).align, TicketAlign::Right);
    EXPECT_EQ(items.at(1).rotation, 0);
    EXPECT_EQ(items.at(2).font, (TicketFont{kDefaultTicketFont, kDefaultTicketFontSize, true, true, false}));
    EXPECT_EQ(items.at(2).color, (TicketColor{0, 0, 255}));
    EXPECT_EQ(items.at(2).align, TicketAlign::Center);
    EXPECT_EQ(items.at(2).rotation, 270);
    EXPECT_EQ(items.at(3).color, (TicketColor{0, 255, 0}));
    EXPECT_EQ(items.at(3).align, TicketAlign::Left);
    EXPECT_EQ(items.at(3).rotation, 90);
    // Left 30 is ten times element number 3 and top 20 comes from Add. Width 100 and height 20 are
    // what MakeElements gives a row that sets neither.
    EXPECT_EQ(items.at(3).rect, (TicketRect{30, 20, 100, 20}));
}

// Items come out sorted by element number, not by row order, and the unknown TSShape is dropped,
// so six rows give five items. "TSBarCod" still counts as a bar code, and its extra "code39" picks
// Code 39. A bar code with no extra defaults to Code 128.
TEST(TicketFaceLayoutTest, ItemsFollowElementNumbersAndUnknownTypesAreLeftOut) {
    ElementRows rows;
    rows.Add(5, "TSLabel", "five", "")
        .Add(2, "TSShape", "shape", "")
        .Add(1, "TSImage", "", "", "pic|sec1.jpg")
        .Add(3, "TSQRCode", "", "QRCODE", "")
        .Add(4, "TSBarCod", "", "BARCODE", "code39")  // ELEMENTTYPE cut to its 8 characters
        .Add(6, "TSBarCode", "", "BARCODE");
    TClientDataSet ticket("cdsTicket");
    testing::MakeTicket(ticket);

    const TicketPage page = LayOutTicket(SmallFace(), ReadTicketElements(rows.ds), &ticket);
    ASSERT_EQ(page.items.size(), 5u);
    EXPECT_EQ(page.items[0].number, 1);
    EXPECT_EQ(page.items[0].picture, "sec1.jpg");
    EXPECT_EQ(page.items[1].symbology, BARCODE_QRCODE);
    EXPECT_EQ(page.items[2].kind, TicketItemKind::BarCode);
    EXPECT_EQ(page.items[2].symbology, BARCODE_CODE39);
    EXPECT_EQ(page.items[2].text, "202612200001000000004217");
    EXPECT_EQ(page.items[3].text, "five");
    EXPECT_EQ(page.items[4].kind, TicketItemKind::BarCode);
    EXPECT_EQ(page.items[4].symbology, BARCODE_CODE128);
}

// ElementPicture keeps the trimmed text after the last '|', or the whole extra when it has no '|'.
// So "abc|" gives an empty name.
TEST(TicketFaceLayoutTest, PicturesOfImageElements) {
    const struct {
        const char* extra;
        const char* picture;
    } cases[] = {
        {"pic|face.jpg", "face.jpg"}, {"abc|", ""}, {"sec1.jpg", "sec1.jpg"},
        {"a|b|c.png", "c.png"},       {" x | y.png ", "y.png"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ElementPicture(c.extra), c.picture) << c.extra;

    TempDir program;
    SetProgramDirForTesting(program.Path());
    // A bare name resolves under the images folder of the program directory. An absolute path is
    // kept as it is. A blank name gives an empty path.
    EXPECT_EQ(TicketPicturePath("face.jpg"), program.File("images/face.jpg"));
    EXPECT_EQ(TicketPicturePath("/srv/pics/face.jpg"), "/srv/pics/face.jpg");
    EXPECT_EQ(TicketPicturePath("  "), "");
    // Resets the program directory so later tests do not resolve pictures into this temporary
    // folder.
    SetProgramDirForTesting("");
}

}  // namespace
}  // namespace qor::platform
