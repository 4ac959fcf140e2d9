// The report preview's 打印 to a queue of a CUPS scheduler of the test's own
// (cupsd with its own socket, a queue behind a printer stub on 127.0.0.1, and
// a queue that rejects jobs). Skipped, with the reason, only where cupsd
// cannot be started.

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <stdlib.h>

#include <QAction>
#include <QPrinter>

#include <functional>
#include <string>
#include <vector>

#include "PrivateCupsd.h"
#include "ProgramDir.h"
#include "QORDialog.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ReportPreview.h"
#include "SpoolFolder.h"
#include "TempFiles.h"

namespace qor::reports {
namespace {

using platform::testing::PrinterStub;
using platform::testing::StubbedCupsd;
using platform::testing::TempDir;

TReportTable WordsTable() {
    TReportTable t;
    t.title = "售票统计报表";
    t.lines = {"统计日期：2026-12-01 至 2026-12-17"};
    t.widths = {150, 150};
    t.header = {{{"演出名称", TAlign::Centre, true}, {"订单", TAlign::Centre, true}}};
    t.body = {{{"日人心山方大音月"}, {"0100000A"}}, {{"支付宝"}, {"P0000001"}}};
    t.footerLeft = "第 [Page#] 页";
    return t;
}

// One attribute of a job as the scheduler keeps it ("" when it has none).
std::string JobAttribute(int job, const char* name) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/jobs/");
    std::string value;
    if (ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr) {
        char text[256];
        ippAttributeString(a, text, sizeof text);
        value = text;
    }
    ippDelete(response);
    return value;
}

// The text without blanks.
std::string Readable(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\f') out += c;
    return out;
}

class ReportCupsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::testing::EnsureApplication();
        cupsd_ = new StubbedCupsd({{"REPORTS", true}, {"CLOSED-Q", false}});
        stub_ = &cupsd_->Stub();
    }
    static void TearDownTestSuite() { delete cupsd_; }
    void SetUp() override {
        if (!cupsd_->SkipReason().empty()) GTEST_SKIP() << "no private cupsd: " << cupsd_->SkipReason();
        ::unsetenv(platform::kSpoolDirVariable);
        SetProgramDirForTesting(program_.Path());
        saved_ = TReportPreview::DialogHooks();
    }
    void TearDown() override {
        TReportPreview::DialogHooks() = saved_;
        SetProgramDirForTesting("");
    }

    // 打印 with `queue` chosen in the printer dialog, and what else `choose` chooses there.
    void PrintTo(const std::string& queue, std::function<void(QPrinter&)> choose = {}) {
        TReportPreview preview(WordsTable());
        TReportPreview::DialogHooks().askPrinter = [queue, choose](QPrinter& printer, QWidget*) {
            printer.setPrinterName(QString::fromStdString(queue));
            if (choose) choose(printer);
            return true;
        };
        preview.PrintAction()->trigger();
    }

    static inline StubbedCupsd* cupsd_ = nullptr;
    static inline PrinterStub* stub_ = nullptr;

    TempDir program_;
    TReportPreview::Hooks saved_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scopedDialogs_{dialogs_};
};

// The queue gets the report as the PDF every PDF of the program is: each
// ideograph reads back as itself (not the radical drawn with its glyph), a
// code of digits and letters whole.
TEST_F(ReportCupsTest, PrintedToAQueueTheReportIsTheSearchablePdf) {
    const std::size_t before = stub_->Jobs().size();

    PrintTo("REPORTS");

    const std::vector<std::string> jobs = stub_->WaitForJobs(before + 1);
    ASSERT_EQ(jobs.size(), before + 1);
    ASSERT_EQ(jobs.back().rfind("%PDF-", 0), 0u);
    const std::string file = program_.File("printed.pdf");
    platform::testing::WriteBytes(file, jobs.back());
    const std::string text = Readable(platform::testing::PdfText(file));
    for (const char* shown : {"售票统计报表", "统计日期：2026-12-01至2026-12-17", "日人心山方大音月", "0100000A",
                              "支付宝", "P0000001", "第1页"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
    const std::vector<platform::testing::QueueJob> queued = platform::testing::JobsOn("REPORTS");
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().title, "售票统计报表");
    EXPECT_EQ(JobAttribute(queued.back().id, "copies"), "1");
    EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
}

// The copies chosen in the printer dialog go with the job (a raw queue
// prints one-sided whatever is chosen, so the sides are not seen here).
TEST_F(ReportCupsTest, TheJobTakesTheCopiesChosen) {
    const std::size_t before = stub_->Jobs().size();

    PrintTo("REPORTS", [](QPrinter& printer) {
        printer.setCopyCount(2);
        printer.setCollateCopies(true);
    });

    EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    EXPECT_GT(stub_->WaitForJobs(before + 1).size(), before);
    const std::vector<platform::testing::QueueJob> queued = platform::testing::JobsOn("REPORTS");
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(JobAttribute(queued.back().id, "copies"), "2");
}

// A queue that takes no job is told, and nothing reaches a printer.
TEST_F(ReportCupsTest, AQueueThatTakesNoJobIsTold) {
    const std::size_t before = stub_->Jobs().size();

    PrintTo("CLOSED-Q");

    EXPECT_EQ(dialogs_->Records(), (std::vector<platform::DialogRecord>{
                                       {platform::DialogKind::Error, "打开打印机CLOSED-Q失败！", "错误"}}));
    EXPECT_TRUE(platform::testing::JobsOn("CLOSED-Q").empty());
    EXPECT_EQ(stub_->Jobs().size(), before);
}

}  // namespace
}  // namespace qor::reports
