// Printing through a real CUPS scheduler of the test's own: cupsd with its own
// configuration, spool folders and domain socket (no TCP port), a raw queue
// "SP-POS76II" and a ticket queue "BOCA-2" behind socket:// to a printer stub
// on 127.0.0.1, and a queue that rejects jobs. Skipped, with the reason, only
// where cupsd cannot be started.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "Clock.h"
#include "MemberReceipt.h"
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
using platform::testing::TempDir;

// A bounded wait for what another process does; never a measure of speed.
constexpr auto kPatience = std::chrono::seconds(60);

// A printer on 127.0.0.1: every connection is one job, its bytes kept as received.
class PrinterStub {
public:
    PrinterStub() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~PrinterStub() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    int Port() const { return port_; }

    // The jobs received so far, once at least `count` have come (or the patience ran out).
    std::vector<std::string> WaitForJobs(std::size_t count) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, kPatience, [&] { return jobs_.size() >= count; });
        return jobs_;
    }
    std::vector<std::string> Jobs() {
        std::lock_guard lock(mutex_);
        return jobs_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::string bytes;
            char buffer[8192];
            for (;;) {
                pollfd reading{connection, POLLIN, 0};
                if (::poll(&reading, 1, 100) == 0) {
                    if (stop_) break;
                    continue;
                }
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0) break;
                bytes.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(connection);
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(bytes));
            arrived_.notify_all();
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> jobs_;
};

std::string FindCupsd() {
    for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
        if (::access(path, X_OK) == 0) return path;
    return {};
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// The private scheduler: its files under one folder, listening on its socket only.
class PrivateCupsd {
public:
    explicit PrivateCupsd(int printerPort) {
        const fs::path root = dir_.Path();
        // Backends run as the scheduler's unprivileged user when it runs as
        // root: they must reach the spooled files.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log"}) fs::create_directories(root / sub);
        fs::permissions(root / "tmp", fs::perms::all | fs::perms::sticky_bit);
        socket_ = (root / "cups.sock").string();
        WriteFile(root / "cups-files.conf",
                  "ServerRoot " + (root / "etc").string() + "\nRequestRoot " + (root / "spool").string() +
                      "\nTempDir " + (root / "tmp").string() + "\nCacheDir " + (root / "cache").string() +
                      "\nStateDir " + (root / "state").string() + "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups" +
                      "\nAccessLog " + (root / "log/access_log").string() + "\nErrorLog " +
                      (root / "log/error_log").string() + "\nPageLog " + (root / "log/page_log").string() +
                      "\nFileDevice No\n");
        WriteFile(root / "cupsd.conf", "Listen " + socket_ + "\nLogLevel info\nBrowsing Off\nDefaultAuthType None\n");
        const std::string device = "DeviceURI socket://127.0.0.1:" + std::to_string(printerPort) + "\n";
        WriteFile(root / "etc/printers.conf",
                  "<Printer SP-POS76II>\nAccepting Yes\nState Idle\n" + device + "</Printer>\n" +
                      "<Printer BOCA-2>\nAccepting Yes\nState Idle\n" + device + "</Printer>\n" +
                      "<Printer CLOSED-Q>\nAccepting No\nState Idle\n" + device + "</Printer>\n");
    }
    ~PrivateCupsd() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    const std::string& Socket() const { return socket_; }

    // Empty when the scheduler answers on its socket, else why it does not.
    std::string Start() {
        const std::string cupsd = FindCupsd();
        if (cupsd.empty()) return "cupsd is not installed";
        const std::string conf = dir_.File("cupsd.conf"), files = dir_.File("cups-files.conf");
        const char* argv[] = {cupsd.c_str(), "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
        const std::string out = dir_.File("log/cupsd.out");
        pid_ = ::fork();
        if (pid_ < 0) {
            pid_ = 0;
            return "cupsd cannot be run: " + std::string(std::strerror(errno));
        }
        if (pid_ == 0) {
            // The scheduler ends with the test, also when the test dies.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
            ::execv(argv[0], const_cast<char**>(argv));
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return "cupsd stopped at start: " + platform::testing::ReadBytes(out) + Log();
            }
            if (http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 1000,
                                            nullptr)) {
                cups_dest_t* dest = cupsGetNamedDest(http, "SP-POS76II", nullptr);
                httpClose(http);
                if (dest) {
                    cupsFreeDests(1, dest);
                    return {};
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "cupsd does not answer on " + socket_ + Log();
    }
    std::string Log() const { return "\n" + platform::testing::ReadBytes(dir_.File("log/error_log")); }

private:
    TempDir dir_;
    std::string socket_;
    pid_t pid_ = 0;
};

// This user's jobs on a queue of the private scheduler, finished ones too.
struct QueueJob {
    std::string title, format;
    ipp_jstate_t state;
};
std::vector<QueueJob> JobsOn(const std::string& queue) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 1, CUPS_WHICHJOBS_ALL);
    std::vector<QueueJob> out;
    for (int i = 0; i < count; ++i) out.push_back({jobs[i].title, jobs[i].format, jobs[i].state});
    cupsFreeJobs(count, jobs);
    return out;
}

class CupsPrintingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform::testing::EnsureApplication();
        stub_ = new PrinterStub;
        cupsd_ = new PrivateCupsd(stub_->Port());
        skipReason_ = stub_->Port() == 0 ? "no port for the printer stub" : cupsd_->Start();
        // libcups of this process, Qt's printing included, reaches the private scheduler.
        ::setenv("CUPS_SERVER", cupsd_->Socket().c_str(), 1);
        cupsSetServer(nullptr);
    }
    static void TearDownTestSuite() {
        delete cupsd_;
        delete stub_;
        ::unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << "no private cupsd: " << skipReason_;
        // Printers configured: no spool setting beside the program, none in the environment.
        ::unsetenv(platform::kSpoolDirVariable);
        SetProgramDirForTesting(program_.Path());
    }
    void TearDown() override { SetProgramDirForTesting(""); }

    void ExpectNothingSpooled() {
        EXPECT_FALSE(fs::exists(program_.File("spool"))) << "a job landed in the spool folder";
    }
    void BindFace(platform::TQORTicketFace& tf, const std::string& printer) {
        platform::testing::MakeFace(faces_, 200, 100, printer);
        platform::testing::MakeElements(
            elements_, {{1, "TSLabel", "池座 5排12号", "", "", "", 0, 0, "L", 10, 10, 180, 30, 14, ""},
                        {2, "TSBarCode", "", "BARCODE", "", "", 0, 0, "L", 10, 50, 180, 40, 0, ""}});
        platform::testing::MakeTicket(ticket_);
        tf.SetFaceSource(&faces_);
        tf.SetElementSource(&elements_);
        tf.SetDataSource(&ticket_);
        tf.UpdateFace();
        tf.UpdateElements();
    }

    static inline PrinterStub* stub_ = nullptr;
    static inline PrivateCupsd* cupsd_ = nullptr;
    static inline std::string skipReason_;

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

// The text layer of a PDF through pdftotext, NFKC-normalised.
std::string PdfText(const std::string& pdf, const TempDir& dir) {
    const std::string file = dir.File("face.pdf");
    platform::testing::WriteBytes(file, pdf);
    std::string text;
    if (FILE* out = ::popen(("pdftotext -enc UTF-8 '" + file + "' -").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
        EXPECT_EQ(::pclose(out), 0) << "pdftotext";
    }
    return QString::fromStdString(text).normalized(QString::NormalizationForm_KC).toStdString();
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

// Qt prints the face; the queue passes Qt's PDF on as it came: one page of
// the face's size (2 x 1 inch), and CUPS shows the job taken.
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
    EXPECT_NEAR(pages[0].first, 144, 0.5);
    EXPECT_NEAR(pages[0].second, 72, 0.5);
    // The face's text as the PDF's text layer holds it; Qt maps some CJK
    // characters to compatibility code points there, hence NFKC.
    const std::string text = PdfText(pdf, program_);
    EXPECT_NE(text.find("池座 5排12号"), std::string::npos) << text;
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
    packet.rows.push_back({platform::RowKind::Unchanged, {platform::Variant("00001234"), platform::Variant("王小明")}, {}});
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
    EXPECT_NE(text.find("配送单"), std::string::npos) << text;
    EXPECT_NE(text.find("王小明"), std::string::npos) << text;
    const std::vector<QueueJob> queued = JobsOn("BOCA-2");
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().title, "配送单 00001234");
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
