// A demo booking taken through the core with the real ticket-face control:
// accounted in two pay lines, its four tickets printed into the spool folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "CoreTestSupport.h"
#include "QORTicketFace.h"
#include "QtTestApp.h"
#include "SaleTicketCoreImpl.h"
#include "TestFiles.h"

namespace qor::testing {
namespace {

namespace fs = std::filesystem;
using namespace platform;

// Each test gets its own temporary spool folder and its own fresh demo.
class SaleTicketCoreSpoolTest : public ::testing::Test {
protected:
    // The real ticket face needs an application object, which is made once for the whole suite.
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
    // QOR_SPOOL_DIR points at this test's folder only while the test runs, so the PNGs counted
    // below can only come from this run.
    void SetUp() override { ::setenv("QOR_SPOOL_DIR", spool_.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv("QOR_SPOOL_DIR"); }

    platform::testing::TempDir spool_;
    CoreDemo demo_;
};

TEST_F(SaleTicketCoreSpoolTest, BookingPaidInTwoLinesPrintsEveryTicketToTheSpool) {
    const char* order = "01000001";
    const std::string context = demo_.ContextOf("lina");
    const double due = std::stod(demo_.Text("SELECT RECEIVABLES FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order}));
    auto core = NewSaleTicketCore();

    TSaleAccountCondition condition;
    condition.OrderCode = order;
    condition.Receivables = due;
    condition.CreditCompanyCode = "CC001";
    // The two lines sum exactly to the receivables: due − 20 in X and 20 in G. The G line needs
    // the credit company set above.
    ASSERT_EQ(core->SaleAccountByPayModes(context, condition, "", {},
                                          PayLines({{"X", due - 20, ""}, {"G", 20, "挂账"}})),
              kCoreOk);

    // The list comes by reference from pt_SeatInfoList rather than being a local, so the test
    // clears it at its end.
    TSeatInfoList& seats = pt_SeatInfoList();
    core->PrepareSeatInfoList(seats, demo_.SeatCodes(order), context, "P0000006", "SC01", false);
    ASSERT_EQ(seats.Count(), 4);
    TQORTicketFace face;
    std::string style, printTime;
    core->GetTicketStyle(context, "P0000006", "H1", style);
    EXPECT_EQ(core->PrintTicket(context, "P0000006", "H1", style, "SC01", seats, &face, printTime), kCoreOk);
    EXPECT_FALSE(printTime.empty());
    EXPECT_EQ(seats.Unprinted(), 0);

    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(spool_.Path()))
        if (entry.is_regular_file() && entry.path().extension() == ".png") files.insert(entry.path().string());
    // Four seats should give four PNG spool files, one per ticket.
    EXPECT_EQ(files.size(), 4u);
    // The face's last spool file must be one of the files found under this test's folder.
    EXPECT_TRUE(files.count(face.LastSpoolFile())) << face.LastSpoolFile();
    // For a look at the printed ticket.
    if (const char* keep = std::getenv("QOR_KEEP_TICKET"))
        fs::copy_file(face.LastSpoolFile(), keep, fs::copy_options::overwrite_existing);
    // Order status and print flag are concatenated; AY means the booking is taken and marked
    // printed.
    EXPECT_EQ(demo_.Text("SELECT ORDERSTATUS || ISPRINT FROM QOR_ORDER_SHOW WHERE ORDERCODE = ?", {order}), "AY");
    seats.Clear();
}

}  // namespace
}  // namespace qor::testing
