// A job counts as printed only when the scheduler says the printer printed
// it: a stopped queue, and a printer that never answers behind a queue that
// keeps the job, are failed prints whose job is gone from the queue, so that
// the next print, once the printer is back, reaches it exactly once. Against
// the tests' own cupsd; skipped, with the reason, only where it cannot start.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "CupsQueue.h"
#include "PrivateCupsd.h"
#include "ProgramDir.h"
#include "QORTicketFace.h"
#include "QtTestApp.h"
#include "RawSpooler.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "TicketFixtures.h"

namespace qor::platform {
namespace {

namespace fs = std::filesystem;
using testing::JobsOn;
using testing::PrinterStub;
using testing::PrivateCupsd;
using testing::RunCupsTool;
using testing::SilentPrinter;
using testing::SocketUri;
using testing::TempDir;

// A port where nothing listens: bound, never listening, so no other test takes it.
class DeadPort {
public:
    DeadPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~DeadPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// How a print reaches the queue: as raw bytes, or through Qt as a ticket face.
enum class Road { Raw, Face };

struct PrintOutcome {
    bool raised = false;
    std::string message, detail;
};

class CupsJobTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::EnsureApplication();
        stub_ = new PrinterStub;
        silent_ = new SilentPrinter;
        dead_ = new DeadPort;
        const std::string working = SocketUri(stub_->Port());
        cupsd_ = new PrivateCupsd({{"BOCA-2", working},
                                   {"SP-POS76II", working},
                                   {"PAUSED-Q", working},
                                   {"HELD-Q", working},
                                   {"SILENT-Q", SocketUri(silent_->Port())},
                                   {"OFF-Q", SocketUri(dead_->Port())}});
        skipReason_ = stub_->Port() == 0 || silent_->Port() == 0 || dead_->Port() == 0 ? "no ports for the printers"
                                                                                       : cupsd_->Start();
        // libcups of this process and the tools it runs, Qt's printing
        // included, reach the private scheduler.
        ::setenv("CUPS_SERVER", cupsd_->Socket().c_str(), 1);
        cupsSetServer(nullptr);
    }
    static void TearDownTestSuite() {
        delete cupsd_;
        delete dead_;
        delete silent_;
        delete stub_;
        ::unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << "no private cupsd: " << skipReason_;
        ::unsetenv(kSpoolDirVariable);
        SetProgramDirForTesting(program_.Path());
        SetJobTimeout(60000);
    }
    void TearDown() override { SetProgramDirForTesting(""); }

    void SetJobTimeout(int ms) {
        testing::WriteBytes(program_.File("QORPrintSet.ini"), "[Cups]\r\nJobTimeoutMs=" + std::to_string(ms) + "\r\n");
    }
    static void Run(const std::string& commandLine) {
        std::string output;
        ASSERT_EQ(RunCupsTool(commandLine, &output), 0) << commandLine << ": " << output << cupsd_->Log();
    }
    static void ExpectNoActiveJob(const std::string& queue) {
        for (const testing::QueueJob& job : JobsOn(queue, CUPS_WHICHJOBS_ACTIVE))
            ADD_FAILURE() << queue << " still holds job " << job.id << " \"" << job.title << "\" in state "
                          << job.state;
    }
    void BindFace(TQORTicketFace& tf, const std::string& printer) {
        testing::MakeFace(faces_, 200, 100, printer);
        testing::MakeElements(elements_,
                              {{1, "TSLabel", "池座 5排12号", "", "", "", 0, 0, "L", 10, 10, 180, 30, 14, ""}});
        testing::MakeTicket(ticket_);
        tf.SetFaceSource(&faces_);
        tf.SetElementSource(&elements_);
        tf.SetDataSource(&ticket_);
        tf.UpdateFace();
        tf.UpdateElements();
    }

    // One print on the road; the print error it raised, if any.
    PrintOutcome PrintOnce(Road road, const std::string& queue, const std::string& bytes) {
        PrintOutcome result;
        try {
            if (road == Road::Raw) {
                WriteRawDocument(queue, "Test Doc", "RAW", bytes);
            } else {
                TQORTicketFace tf;
                BindFace(tf, queue);
                tf.Print();
            }
        } catch (const PrintError& e) {
            result = {true, e.what(), e.Detail()};
        }
        return result;
    }

    // A raw print on `queue` completes, and it is the one job the printer got
    // since it had `before`.
    void ExpectPrintedAlone(const std::string& queue, std::size_t before) {
        const PrintOutcome printed = PrintOnce(Road::Raw, queue, "ticket once\r\n");
        EXPECT_FALSE(printed.raised) << printed.detail;
        const std::vector<std::string> jobs = stub_->WaitForJobs(before + 1);
        ASSERT_EQ(jobs.size(), before + 1);
        EXPECT_EQ(jobs.back(), "ticket once\r\n");
        ExpectNoActiveJob(queue);
    }

    static inline PrinterStub* stub_ = nullptr;
    static inline SilentPrinter* silent_ = nullptr;
    static inline DeadPort* dead_ = nullptr;
    static inline PrivateCupsd* cupsd_ = nullptr;
    static inline std::string skipReason_;

    TempDir program_;
    TClientDataSet faces_{"cdsFace"}, elements_{"cdsElement"}, ticket_{"cdsTicket"};
};

TEST_F(CupsJobTest, AWorkingQueuePrintsAndTheJobIsCompleted) {
    const std::size_t before = stub_->Jobs().size();
    const RawJob job = WriteRawDocument("SP-POS76II", "Test Doc", "RAW", "receipt 1\r\n");
    EXPECT_TRUE(job.printed);
    // Completed once the call returns.
    ExpectNoActiveJob("SP-POS76II");
    const std::vector<testing::QueueJob> all = JobsOn("SP-POS76II");
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().id, job.cupsJobId);
    EXPECT_EQ(all.back().state, IPP_JSTATE_COMPLETED);

    TQORTicketFace tf;
    BindFace(tf, "BOCA-2");
    tf.Print();
    ExpectNoActiveJob("BOCA-2");
    const std::vector<std::string> jobs = stub_->WaitForJobs(before + 2);
    ASSERT_EQ(jobs.size(), before + 2);
    EXPECT_EQ(jobs[before], "receipt 1\r\n");
    EXPECT_EQ(jobs[before + 1].rfind("%PDF-", 0), 0u);
    ASSERT_FALSE(JobsOn("BOCA-2").empty());
    EXPECT_EQ(JobsOn("BOCA-2").back().state, IPP_JSTATE_COMPLETED);
    EXPECT_FALSE(fs::exists(program_.File("spool")));
}

// cupsdisable: the queue still takes jobs but keeps them. Both roads fail
// with the printer's message before sending; once cupsenable puts it back,
// each print reaches the printer once, and nothing kept from before comes out.
TEST_F(CupsJobTest, AStoppedQueueIsAFailedPrintAndKeepsNothing) {
    Run("cupsdisable -r 'paper jam at the exit' PAUSED-Q");
    const std::size_t before = stub_->Jobs().size();
    for (const Road road : {Road::Raw, Road::Face}) {
        SCOPED_TRACE(road == Road::Raw ? "raw" : "face");
        const PrintOutcome failed = PrintOnce(road, "PAUSED-Q", "ticket while stopped\r\n");
        EXPECT_TRUE(failed.raised);
        EXPECT_EQ(failed.message, "打开打印机PAUSED-Q失败！");
        EXPECT_NE(failed.detail.find("paper jam at the exit"), std::string::npos) << failed.detail;
    }
    EXPECT_TRUE(JobsOn("PAUSED-Q").empty());

    // A job that got in just before the queue stopped is cancelled, not left for later.
    {
        CupsQueue cups("PAUSED-Q");
        const int id = cups.Send("Test Doc", CUPS_FORMAT_RAW, "slipped in\r\n");
        try {
            cups.AwaitPrinted(id);
            ADD_FAILURE() << "a job on a stopped queue counted as printed";
        } catch (const PrintError& e) {
            EXPECT_STREQ(e.what(), "打开打印机PAUSED-Q失败！");
            EXPECT_NE(e.Detail().find("paper jam at the exit"), std::string::npos) << e.Detail();
        }
    }
    ExpectNoActiveJob("PAUSED-Q");

    Run("cupsenable PAUSED-Q");
    ExpectPrintedAlone("PAUSED-Q", before);
}

// A queue that holds every job until someone releases it: the job is taken
// and never printed. Failed and cancelled at once, not at the time-out; with
// the hold lifted, the next print comes out alone.
TEST_F(CupsJobTest, AHeldJobIsAFailedPrintAndIsCancelled) {
    Run("lpadmin -p HELD-Q -o job-hold-until-default=indefinite");
    const std::size_t before = stub_->Jobs().size();
    for (const Road road : {Road::Raw, Road::Face}) {
        SCOPED_TRACE(road == Road::Raw ? "raw" : "face");
        const PrintOutcome failed = PrintOnce(road, "HELD-Q", "ticket held\r\n");
        EXPECT_TRUE(failed.raised);
        EXPECT_EQ(failed.message, "打开打印机HELD-Q失败！");
        EXPECT_NE(failed.detail.find("held"), std::string::npos) << failed.detail;
        ExpectNoActiveJob("HELD-Q");
    }

    Run("lpadmin -p HELD-Q -o job-hold-until-default=no-hold");
    ExpectPrintedAlone("HELD-Q", before);
}

// A printer switched off behind its queue: the job is sent and never
// completes. Within the time-out it is a failed print and the job is
// cancelled; with the printer back on the queue, the next print comes out
// alone.
TEST_F(CupsJobTest, APrinterThatNeverAnswersIsAFailedPrintAndItsJobIsCancelled) {
    const struct {
        const char* queue;
        const char* what;
    } cases[] = {
        {"SILENT-Q", "takes the connection, never reads"},
        {"OFF-Q", "nothing listens"},
    };
    for (const auto& c : cases) {
        for (const Road road : {Road::Raw, Road::Face}) {
            SCOPED_TRACE(std::string(c.queue) + ", " + c.what + (road == Road::Raw ? ", raw" : ", face"));
            SetJobTimeout(300);
            const std::size_t before = stub_->Jobs().size();

            const PrintOutcome failed = PrintOnce(road, c.queue, "ticket never printed\r\n");
            EXPECT_TRUE(failed.raised);
            EXPECT_EQ(failed.message, std::string("打开打印机") + c.queue + "失败！");
            EXPECT_FALSE(failed.detail.empty());
            ExpectNoActiveJob(c.queue);

            // The printer is back: only the new print reaches it.
            SetJobTimeout(60000);
            Run(std::string("lpadmin -p ") + c.queue + " -v " + SocketUri(stub_->Port()));
            ExpectPrintedAlone(c.queue, before);
            const int port = std::string(c.queue) == "SILENT-Q" ? silent_->Port() : dead_->Port();
            Run(std::string("lpadmin -p ") + c.queue + " -v " + SocketUri(port));
        }
    }
    EXPECT_FALSE(fs::exists(program_.File("spool")));
}

TEST(JobTimeoutSetting, ReadsFromThePrintSetUpFileWithADefault) {
    TempDir program;
    SetProgramDirForTesting(program.Path());
    const struct {
        const char* file;  // nullptr: no file
        int ms;
    } cases[] = {
        {nullptr, 10000},
        {"[Spool]\r\nFolder=\r\n", 10000},
        {"[Cups]\r\nJobTimeoutMs=2500\r\n", 2500},
        {"[Cups]\r\nJobTimeoutMs=0\r\n", 10000},
        {"[Cups]\r\nJobTimeoutMs=-5\r\n", 10000},
        {"[Cups]\r\nJobTimeoutMs=soon\r\n", 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        fs::remove(program.File("QORPrintSet.ini"));
        if (c.file) testing::WriteBytes(program.File("QORPrintSet.ini"), c.file);
        EXPECT_EQ(JobTimeoutMs(), c.ms);
    }
    SetProgramDirForTesting("");
}

}  // namespace
}  // namespace qor::platform
