// The ticket-face control: printing a ticket writes one picture of the face
// at 200 dpi into the spool folder, and the picture shows the ticket's text,
// pictures and codes, the codes carrying the ticket's own values.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <zint.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "ProgramDir.h"
#include "QORTicketFace.h"
#include "QtTestApp.h"
#include "ServerConnection.h"
#include "SpoolFolder.h"
#include "TicketFixtures.h"
#include "TicketPainter.h"

namespace qor::platform {
namespace {

using testing::ElementRow;
using testing::TempDir;

bool Dark(QRgb p) { return qGray(p) < 128; }
bool White(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

int CountPixels(const QImage& image, const QRect& region, const std::function<bool(QRgb)>& test) {
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) n += test(image.pixel(x, y));
    return n;
}

// The smallest rectangle holding every dark pixel of the region.
QRect InkBounds(const QImage& image, const QRect& region) {
    QRect bounds;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (Dark(image.pixel(x, y))) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// An element's rectangle (0.01 inch) in pixels of a 200 dpi picture.
QRect Pixels(int left, int top, int width, int height) { return {left * 2, top * 2, width * 2, height * 2}; }

// Dark and light modules of a row, read at the centre of each module.
std::vector<bool> ReadModules(const std::function<bool(int)>& darkAt, int first, int module, int count) {
    std::vector<bool> bits;
    for (int i = 0; i < count; ++i) bits.push_back(darkAt(first + i * module + module / 2));
    return bits;
}

// The encoder's own picture of a symbol, as rows of modules.
std::vector<std::vector<bool>> EncoderModules(int symbology, const std::string& data) {
    zint_symbol* s = ZBarcode_Create();
    s->symbology = symbology;
    s->show_hrt = 0;
    EXPECT_LT(ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(data.data()),
                                         static_cast<int>(data.size()), 0),
              ZINT_ERROR);
    const int module = s->bitmap_width / s->width;
    const int rows = symbology == BARCODE_QRCODE ? s->rows : 1;
    std::vector<std::vector<bool>> out;
    for (int r = 0; r < rows; ++r) {
        const int y = r * module + module / 2;
        out.push_back(ReadModules(
            [&](int x) { return s->bitmap[(static_cast<std::size_t>(y) * s->bitmap_width + x) * 3] < 128; }, 0,
            module, s->width));
    }
    ZBarcode_Delete(s);
    return out;
}

class TicketFaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::EnsureApplication(); }
    void SetUp() override {
        ::setenv(kSpoolDirVariable, spool_.Path().c_str(), 1);
        SetProgramDirForTesting(program_.Path());
    }
    void TearDown() override {
        ::unsetenv(kSpoolDirVariable);
        SetProgramDirForTesting("");
        SetServer(nullptr);
    }

    // The hall's general face with a made-up ticket, bound as the sale dialog binds it.
    void BindDemo(const testing::TicketValues& values = {}) {
        testing::LoadDemoFaces(db_, testing::kDemoHallProduct, faces_);
        testing::MakeTicket(ticket_, values);
        Bind(&testing::ElementsOf(faces_));
    }
    void Bind(TClientDataSet* elements) {
        tf_.SetFaceSource(&faces_);
        tf_.SetElementSource(elements);
        tf_.SetDataSource(&ticket_);
        tf_.UpdateFace();
        tf_.UpdateElements();
        tf_.Repaint();
    }
    QImage PrintOne(const std::string& queue) {
        const std::size_t before = SpooledJobs(queue).size();
        tf_.Print();
        const std::vector<SpooledJob> jobs = SpooledJobs(queue);
        EXPECT_EQ(jobs.size(), before + 1);
        if (jobs.empty()) return {};
        EXPECT_EQ(jobs.back().file, tf_.LastSpoolFile());
        return QImage(QString::fromStdString(jobs.back().file));
    }
    void WritePicture(const std::string& name, QColor color) {
        std::filesystem::create_directories(program_.File("images"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(color);
        ASSERT_TRUE(picture.save(QString::fromStdString(program_.File("images/" + name))));
    }

    TempDir spool_, program_, db_;
    TClientDataSet faces_{"cdsFace"}, elements_{"cdsElement"}, ticket_{"cdsTicket"};
    TQORTicketFace tf_;
};

TEST_F(TicketFaceTest, PrintWritesOnePictureOfTheFaceAt200Dpi) {
    BindDemo();
    EXPECT_TRUE(tf_.isHidden());

    const QImage image = PrintOne("BOCA-2");  // the face's printer

    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1600, 650));
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 200, 0.5);
    const std::vector<SpooledJob> jobs = SpooledJobs("BOCA-2");
    EXPECT_EQ(jobs[0].dataType, "PNG");
    EXPECT_EQ(jobs[0].documentName, "歌剧厅普通票面");
    EXPECT_EQ(std::filesystem::path(jobs[0].file).extension(), ".png");
    // Ink, but far from all of it: text and codes on white.
    const int ink = CountPixels(image, image.rect(), Dark);
    EXPECT_GT(ink, image.width() * image.height() / 100);
    EXPECT_LT(ink, image.width() * image.height() / 3);
    // Every text element left ink in its box: the title, the time, the seat,
    // the price, the stub.
    for (const QRect& box : {Pixels(20, 15, 560, 30), Pixels(30, 85, 330, 20), Pixels(30, 115, 450, 25),
                             Pixels(30, 150, 200, 22), Pixels(615, 40, 175, 60), Pixels(615, 290, 175, 18)})
        EXPECT_GT(CountPixels(image, box, [](QRgb p) { return !White(p); }), 30) << box.x() << "," << box.y();
}

TEST_F(TicketFaceTest, ThePrinterNameChoosesTheFolderAndEachTicketIsAFileOfItsOwn) {
    testing::MakeFace(faces_, 300, 100);  // no printer on the face
    testing::MakeElements(elements_, {{1, "TSLabel", "第一张", "", "", "", 0, 0, "L", 10, 10, 280, 40, 16, ""}});
    Bind(&elements_);
    PrintOne("tickets");
    PrintOne("tickets");
    EXPECT_EQ(SpooledJobs("tickets").size(), 2u);

    tf_.SetPrinterName("BOCA-3");
    EXPECT_EQ(tf_.PrinterName(), "BOCA-3");
    const QImage image = PrintOne("BOCA-3");
    EXPECT_EQ(image.size(), QSize(600, 200));
    EXPECT_EQ(SpooledJobs("tickets").size(), 2u);
}

TEST_F(TicketFaceTest, TheBarCodeCarriesTheTicketsBarcode) {
    BindDemo();
    for (const char* barcode : {"202612200001000000004217", "202612200001000000009999"}) {
        testing::TicketValues values;
        values.barcode = barcode;
        testing::MakeTicket(ticket_, values);
        const QImage image = PrintOne("BOCA-2");
        // The bar code element: 30, 190, 300 by 60.
        const QRect box = Pixels(30, 190, 300, 60);
        const QRect ink = InkBounds(image, box);
        ASSERT_FALSE(ink.isEmpty());
        const std::vector<bool> expected = EncoderModules(BARCODE_CODE128, barcode)[0];
        ASSERT_EQ(ink.width() % static_cast<int>(expected.size()), 0) << "modules are whole pixels";
        const int module = ink.width() / static_cast<int>(expected.size());
        EXPECT_GE(module, 3);
        const int y = ink.top() + 10;
        EXPECT_EQ(ReadModules([&](int x) { return Dark(image.pixel(x, y)); }, ink.left(), module,
                              static_cast<int>(expected.size())),
                  expected)
            << barcode;
        // The bars stand most of the box's height, the number under them.
        EXPECT_GT(ink.height(), box.height() * 3 / 4);
    }
}

TEST_F(TicketFaceTest, TheQRCodeCarriesTheQRCODEField) {
    BindDemo();
    const QImage image = PrintOne("BOCA-2");
    // The QR element: 470, 180, 100 by 100.
    const QRect ink = InkBounds(image, Pixels(470, 180, 100, 100));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_EQ(ink.width(), ink.height());
    const std::vector<std::vector<bool>> expected =
        EncoderModules(BARCODE_QRCODE, ticket_.FieldByName("QRCODE").AsString());
    const int n = static_cast<int>(expected.size());
    ASSERT_EQ(ink.width() % n, 0);
    const int module = ink.width() / n;
    std::vector<std::vector<bool>> drawn;
    for (int r = 0; r < n; ++r) {
        const int y = ink.top() + r * module + module / 2;
        drawn.push_back(ReadModules([&](int x) { return Dark(image.pixel(x, y)); }, ink.left(), module, n));
    }
    EXPECT_EQ(drawn, expected);
}

TEST_F(TicketFaceTest, PicturesComeFromTheImagesFolderAndAMissingOneDrawsNothing) {
    testing::MakeFace(faces_, 200, 100, "", "back.png");
    testing::MakeElements(elements_, {{1, "TSImage", "", "", "pic|front.png", "", 0, 0, "L", 100, 0, 100, 100, 0, ""}});
    Bind(&elements_);
    const QImage blank = PrintOne("tickets");
    EXPECT_EQ(CountPixels(blank, blank.rect(), White), blank.width() * blank.height());

    WritePicture("back.png", Qt::blue);
    WritePicture("front.png", Qt::red);
    const QImage both = PrintOne("tickets");
    EXPECT_EQ(both.pixelColor(100, 100), QColor(Qt::blue));  // the face's picture under everything
    EXPECT_EQ(both.pixelColor(300, 100), QColor(Qt::red));   // the element's picture in its box
}

TEST_F(TicketFaceTest, TextTakesItsColourAndTurnsWithItsRotation) {
    testing::MakeFace(faces_, 300, 300);
    testing::MakeElements(elements_, {
        {1, "TSLabel", "红色票价", "", "", "B", 0x0000FF, 0, "L", 10, 10, 280, 40, 16, "黑体"},
        {2, "TSLabel", "ABCDEFGH", "", "", "", 0, 90, "L", 10, 80, 60, 210, 14, ""},
    });
    Bind(&elements_);
    const QImage image = PrintOne("tickets");

    const QRect red = Pixels(10, 10, 280, 40);
    EXPECT_GT(CountPixels(image, red, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }), 200);
    const QRect turned = InkBounds(image, Pixels(10, 80, 60, 210));
    ASSERT_FALSE(turned.isEmpty());
    EXPECT_GT(turned.height(), 3 * turned.width());
    // Nothing strays outside the two boxes.
    EXPECT_EQ(CountPixels(image, Pixels(80, 80, 210, 210), [](QRgb p) { return !White(p); }), 0);
}

TEST_F(TicketFaceTest, PrintReadsSourcesThatWereNeverUpdated) {
    testing::MakeFace(faces_, 250, 120, "BOCA-9");
    testing::MakeElements(elements_, {{1, "TSField", "座位：", "FULLSEATNAME", "", "", 0, 0, "L", 10, 10, 230, 30, 12, ""}});
    testing::MakeTicket(ticket_);
    tf_.SetFaceSource(&faces_);
    tf_.SetElementSource(&elements_);
    tf_.SetDataSource(&ticket_);
    EXPECT_EQ(tf_.GetElementSource(), &elements_);
    const QImage image = PrintOne("BOCA-9");
    EXPECT_EQ(image.size(), QSize(500, 240));
    EXPECT_GT(CountPixels(image, image.rect(), Dark), 100);
}

// Without the spool setting the ticket goes to the printer or nowhere: one
// the scheduler does not have is a failed open, and no picture is written.
// With the setting beside the program the picture lands in its folder.
TEST_F(TicketFaceTest, AMissingPrinterIsAFailedOpenUnlessTheSettingSpools) {
    ::unsetenv(kSpoolDirVariable);
    testing::MakeFace(faces_, 200, 100, "qor-no-such-printer-7f3a");
    testing::MakeElements(elements_, {{1, "TSLabel", "票", "", "", "", 0, 0, "L", 10, 10, 100, 40, 16, ""}});
    Bind(&elements_);
    try {
        tf_.Print();
        ADD_FAILURE() << "no error";
    } catch (const PrintError& e) {
        EXPECT_STREQ(e.what(), "打开打印机qor-no-such-printer-7f3a失败！");
    }
    EXPECT_TRUE(tf_.LastSpoolFile().empty());
    EXPECT_FALSE(std::filesystem::exists(program_.File("spool")));

    std::ofstream(program_.File(kPrintSetFileName)) << "[Spool]\nFolder=spool\n";
    tf_.Print();
    EXPECT_EQ(tf_.LastSpoolFile(), program_.File("spool/qor-no-such-printer-7f3a/00000001.png"));
    EXPECT_EQ(QImage(QString::fromStdString(tf_.LastSpoolFile())).size(), QSize(400, 200));
}

TEST_F(TicketFaceTest, AFaceWithoutASizeRaises) {
    testing::MakeFace(faces_, 0, 0);
    testing::MakeElements(elements_, {});
    Bind(&elements_);
    EXPECT_THROW(tf_.Print(), PrintError);
    EXPECT_TRUE(SpooledJobs("tickets").empty());
}

TEST_F(TicketFaceTest, ShownTheControlPaintsTheFaceAtItsSize) {
    BindDemo();
    tf_.resize(800, 325);
    tf_.show();
    const QImage shown = tf_.grab().toImage();
    tf_.hide();
    ASSERT_EQ(shown.size(), QSize(800, 325));
    EXPECT_GT(CountPixels(shown, shown.rect(), Dark), 800 * 325 / 200);
    // The same face as printed, at half the scale: the seat line is where the face puts it.
    EXPECT_GT(CountPixels(shown, QRect(30, 115, 450, 25), Dark), 30);
}

}  // namespace
}  // namespace qor::platform
