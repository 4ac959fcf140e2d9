// Printing through a real CUPS scheduler of the test's own: cupsd with its own
// configuration, spool folders and domain socket (no TCP port), a raw queue
// "SP-POS76II" and a ticket queue "BOCA-2" behind socket:// to a printer stub
// on 127.0.0.1, and a queue that rejects jobs. Skipped, with the reason, only
// where cupsd cannot be started.

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <stdlib.h>

#include <QString>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <vector>

#include "Clock.h"
#include "MemberReceipt.h"
#include "PrivateCupsd.h"
#include "ProgramDir.h"
#include "QORDialog.h"
#include "QORTicketFace.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ShippingList.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "TicketFixtures.h"

namespace qor {
namespace {

namespace fs = std::filesystem;
using platform::testing::JobsOn;
using platform::testing::PrinterStub;
using platform::testing::StubbedCupsd;
using platform::testing::QueueJob;
using platform::testing::TempDir;

class CupsPrintingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::testing::EnsureApplication();
        cupsd_ = new StubbedCupsd({{"SP-POS76II", true}, {"BOCA-2", true}, {"CLOSED-Q", false}});
        stub_ = &cupsd_->Stub();
    }
    static void TearDownTestSuite() { delete cupsd_; }
    void SetUp() override {
        if (!cupsd_->SkipReason().empty()) GTEST_SKIP() << "no private cupsd: " << cupsd_->SkipReason();
        // Printers configured: no spool setting beside the program, none in the environment.
        ::unsetenv(platform::kSpoolDirVariable);
        SetProgramDirForTesting(program_.Path());
    }
    void TearDown() override { SetProgramDirForTesting(""); }

    void ExpectNothingSpooled() {
        EXPECT_FALSE(fs::exists(program_.File("spool"))) << "a job landed in the spool folder";
    }
    void BindFace(platform::TQORTicketFace& tf, const std::string& printer) {
        platform::testing::MakeFace(faces_, 300, 150, printer);
        platform::testing::MakeElements(
            elements_, {{1, "TSLabel", "池座 5排12号", "", "", "", 0, 0, "L", 10, 10, 280, 30, 14, ""},
                        {2, "TSBarCode", "", "BARCODE", "", "", 0, 0, "L", 10, 50, 280, 40, 0, ""},
                        {3, "TSLabel", "订单0100000A 日人心山方大音月", "", "", "", 0, 0, "L", 10, 100, 280, 40, 10, "宋体"}});
        platform::testing::MakeTicket(ticket_);
        tf.SetFaceSource(&faces_);
        tf.SetElementSource(&elements_);
        tf.SetDataSource(&ticket_);
        tf.UpdateFace();
        tf.UpdateElements();
    }

    static inline StubbedCupsd* cupsd_ = nullptr;
    static inline PrinterStub* stub_ = nullptr;

    TempDir program_;
    platform::TClientDataSet faces_{"cdsFace"}, elements_{"cdsElement"}, ticket_{"cdsTicket"};
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{dialogs_};
};

std::string ReceiptDocument() {
    ReceiptMember member;
    member.groupName = "总售票处";
    member.name = "孙丽";
    member.cardNo = "80000001";
    member.points = "1200";
    member.consumePoints = "1.5";
    member.consumeMoney = "100";
    member.balance = 393;
    ReceiptOrder order;
    order.productName = "茶花女";
    order.happenTime = "2026-12-20 19:30";
    order.placeName = "歌剧院";
    order.levels = {{180, 2}, {0, 0}, {80, 1}};
    order.seatCount = 3;
    order.discountText = "80";
    order.receivables = 352.5;
    return MemberReceiptDocument(
        MemberReceiptLines(member, {order}, true, false, EncodeDateTime(2026, 12, 15, 14, 5, 9)));
}

// The text layer of a PDF through pdftotext.
std::string PdfText(const std::string& pdf, const TempDir& dir) {
    const std::string file = dir.File("face.pdf");
    platform::testing::WriteBytes(file, pdf);
    return platform::testing::PdfText(file);
}

// The scheduler listens on its socket only: the receipt reaches it there, as
// a raw job "Test Doc", and the printer gets exactly the document's bytes.
TEST_F(CupsPrintingTest, AMemberReceiptReachesThePrinterByteForByte) {
    const std::string document = ReceiptDocument();
    ASSERT_NE(document.find("\x1b\x4d\x31"), std::string::npos);
    const std::size_t before = stub_->Jobs().size();

    EXPECT_TRUE(SendRawReceipt(kReceiptPrinter, document, true));

    const std::vector<std::string> jobs = stub_->WaitForJobs(before + 1);
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back(), document);
    const std::vector<QueueJob> queued = JobsOn(kReceiptPrinter);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().title, "Test Doc");
    EXPECT_EQ(queued.back().format, CUPS_FORMAT_RAW);
    EXPECT_TRUE(dialogs_->Empty());
    ExpectNothingSpooled();
}

// The face goes to the queue as a PDF, which the queue passes on as it came:
// one page of the face's size (3 x 1.5 inch) whose text layer holds what was
// printed, and CUPS shows the job taken.
TEST_F(CupsPrintingTest, ATicketFaceReachesItsQueueAsAPageOfTheFacesSize) {
    platform::TQORTicketFace tf;
    BindFace(tf, "BOCA-2");
    const std::size_t before = stub_->Jobs().size();

    tf.Print();

    EXPECT_TRUE(tf.LastSpoolFile().empty());
    const std::vector<std::string> jobs = stub_->WaitForJobs(before + 1);
    ASSERT_EQ(jobs.size(), before + 1);
    const std::string& pdf = jobs.back();
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    const std::regex mediaBox(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    std::vector<std::pair<double, double>> pages;
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), mediaBox); it != std::sregex_iterator(); ++it)
        pages.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].first, 216, 0.5);
    EXPECT_NEAR(pages[0].second, 108, 0.5);
    // Each ideograph as itself (not the radical drawn with its glyph), a code
    // of digits and letters whole, in the sans and the serif face alike.
    const std::string text = PdfText(pdf, program_);
    EXPECT_NE(text.find("池座 5排12号"), std::string::npos) << text;
    EXPECT_NE(text.find("订单0100000A 日人心山方大音月"), std::string::npos) << text;
    EXPECT_NE(text.find("202612200001000000004217"), std::string::npos) << text;
    const std::vector<QueueJob> queued = JobsOn("BOCA-2");
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().title, "测试票面");
    ExpectNothingSpooled();
}

platform::DataPacket NotePacket() {
    using platform::FieldType;
    platform::DataPacket packet;
    packet.fields = {{"Ordercode", FieldType::String, 8, false, {}}, {"CustomerName", FieldType::String, 20, false, {}}};
    packet.rows.push_back({platform::RowKind::Unchanged, {platform::Variant("0100000A"), platform::Variant("方大山")}, {}});
    return packet;
}

// The delivery note goes the same way: an A5 page (the set-up's default) with its text.
TEST_F(CupsPrintingTest, ADeliveryNoteReachesItsQueue) {
    const std::size_t before = stub_->Jobs().size();

    const platform::ShippingListJob job = platform::PrintShippingList(NotePacket(), "BOCA-2");

    EXPECT_TRUE(job.printed);
    const std::vector<std::string> jobs = stub_->WaitForJobs(before + 1);
    ASSERT_EQ(jobs.size(), before + 1);
    EXPECT_EQ(jobs.back().rfind("%PDF-", 0), 0u);
    const std::string text = PdfText(jobs.back(), program_);
    for (const char* shown : {"配送单", "0100000A", "方大山"}) EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
    const std::vector<QueueJob> queued = JobsOn("BOCA-2");
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().title, "配送单 0100000A");
    ExpectNothingSpooled();
}

// A queue that rejects jobs and one the scheduler does not have: the receipt
// is a failed open (shown on the road that shows it, silent on the sale
// dialog's), the ticket face and the delivery note raise their print error,
// and nothing is printed, queued or spooled.
TEST_F(CupsPrintingTest, RefusingAndMissingQueuesAreFailedOpens) {
    const std::size_t printed = stub_->Jobs().size();
    for (const std::string queue : {"CLOSED-Q", "NO-SUCH-Q"}) {
        SCOPED_TRACE(queue);
        dialogs_->Clear();
        EXPECT_FALSE(SendRawReceipt(queue, ReceiptDocument(), false));
        EXPECT_TRUE(dialogs_->Empty());
        EXPECT_FALSE(SendRawReceipt(queue, ReceiptDocument(), true));
        EXPECT_EQ(dialogs_->Records(), (std::vector<platform::DialogRecord>{
                                           {platform::DialogKind::Error, "打开打印机" + queue + "失败！", "错误"}}));

        platform::TQORTicketFace tf;
        BindFace(tf, queue);
        try {
            tf.Print();
            ADD_FAILURE() << "the ticket face printed";
        } catch (const platform::PrintError& e) {
            EXPECT_EQ(e.what(), "打开打印机" + queue + "失败！");
            EXPECT_FALSE(e.Detail().empty());
        }
        EXPECT_THROW(platform::PrintShippingList(NotePacket(), queue), platform::PrintError);
        EXPECT_TRUE(JobsOn(queue).empty());
    }
    EXPECT_EQ(stub_->Jobs().size(), printed);
    ExpectNothingSpooled();
}

}  // namespace
}  // namespace qor
