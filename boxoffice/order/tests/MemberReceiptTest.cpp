// The member expense receipt: its lines, its bytes on the receipt printer,
// the file of the last receipt, and the cart form over plain orders.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Clock.h"
#include "MemberTestSupport.h"
#include "MemberReceipt.h"
#include "RawSpooler.h"
#include "TextCodec.h"

namespace qor {
namespace {

using platform::TClientDataSet;
using Lines = std::vector<std::string>;

// Reads in binary so CR LF pairs and GBK bytes reach the comparison unchanged.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The document as the receipt printer takes it, put together here from the
// layout: title, ESC M 1, the lines after the file's short title, two line
// feeds and the partial cut, every line closed by CR LF.
std::string ExpectedDocument(const Lines& lines) {
    // The printed title is a wider form of the short title that opens the file, which is why the
    // loop starts at index 1 and skips lines[0].
    std::string bytes = Utf8ToGbk("              欢迎购票               ") + "\r\n";
    bytes += "\x1b\x4d\x31\r\n";
    for (std::size_t i = 1; i < lines.size(); ++i) bytes += Utf8ToGbk(lines[i]) + "\r\n";
    bytes += "\x0a\r\n\x0a\r\n\x0a\x1d\x56\x31\r\n";
    return bytes;
}

// The saved file, unlike the printed document, keeps every line including the short first title,
// each GBK-encoded and closed by CR LF.
std::string ExpectedFile(const Lines& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += Utf8ToGbk(line) + "\r\n";
    return bytes;
}

class MemberReceiptTest : public testing::OrderShowTest {
protected:
    // Points the spooler at a fresh temporary folder so each test sees only its own jobs, and sets
    // the show name, time, place and discount box that the receipt's show block and discount
    // column read.
    MemberReceiptTest() : module_(MakeModule()) {
        ::setenv(platform::kSpoolDirVariable, spool_.Path().c_str(), 1);
        module_->SetControls(&controls_);
        // Each card-swipe dialog the module opens is scripted from card_, so Sale can set the
        // password it answers with before the member check.
        module_->SetCardSwipeDialogFactory([this] { return std::make_unique<testing::ScriptedCardDialog>(card_); });
        module_->SetProductName("茶花女");
        module_->SetHappenTime("2026-12-20 19:30");
        module_->SetPlaceName("歌剧院");
        controls_.discountText = "80";
    }
    // Unsets the spool variable so it does not carry into later tests.
    ~MemberReceiptTest() override { ::unsetenv(platform::kSpoolDirVariable); }

    // Levels A (2 at 180) and C (1 at 80) of the twelve, under 80 %; the
    // member checked as the chain checks it, with `balance` on the card.
    void Sale(double balance, double receivables = 352.5) {
        TClientDataSet& levels = module_->cdslevelprice;
        const char* codes[] = {"A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "M", "N"};
        // All twelve levels are appended, but only A and C get seats; the others carry price 50
        // with zero seats and stay off the receipt, so FullLines lists just the 180 and 80 lines.
        for (const char* code : codes) {
            const std::string level = code;
            levels.Append();
            levels.FieldByName("NODECODE").SetAsString("01");
            levels.FieldByName("ORDERCODE").SetAsString("O1");
            levels.FieldByName("PRICELEVEL").SetAsString(level);
            levels.FieldByName("PRICE").SetAsFloat(level == "A" ? 180 : level == "C" ? 80 : 50);
            levels.FieldByName("SEATAMOUNT").SetAsInteger(level == "A" ? 2 : level == "C" ? 1 : 0);
            levels.Post();
        }
        TClientDataSet& order = module_->cdsOrder;
        order.Append();
        // 3 seats is 2 at A plus 1 at C; the default receivables 352.5 is 440 (2 x 180 + 80) at
        // the 80 % discount.
        order.FieldByName("SEATCOUNT").SetAsInteger(3);
        order.FieldByName("RECEIVABLES").SetAsFloat(receivables);
        order.Post();

        const TMemberInfoNodeData row = testing::StoredValueRow("1001", "80000001", false, balance);
        testing::FillMemberList(*module_, {row});
        controls_.payModeCode = "M";
        // The scripted dialog answers with the row's own stored hash, so the password check in
        // CheckFeesMember can succeed.
        card_.passwordMD5 = row.PayPassword;
        // ASSERT_TRUE in a void helper returns only from Sale; the test body still runs after a
        // failed check, with the failure recorded.
        ASSERT_TRUE(module_->CheckFeesMember());
    }
    // The full form's lines for Sale(393).
    Lines FullLines() const {
        // Balance 393 - 352.5 gives 40.5; points are 1.5 per full 100 of 352.5, so 4.5, printed as
        // 4 because only the integer part is kept. The consumption time comes from the pinned
        // clock_.
        return {"   欢迎购票",
                "购票院线：" + module_->QORContext().LoginGroupName(),
                "会员姓名: 孙丽",
                "会员卡号: 80000001",
                "会员积分: 1200",
                "本次消费详情:",
                "消费时间: 2026-12-15 14:05:09",
                "演出名称: ",
                "茶花女",
                "演出时间: 2026-12-20 19:30",
                "演出剧场: 歌剧院",
                "票价(元)  数量",
                "180      2",
                "80      1",
                "总数量  总价(元)  折扣  折扣后总金额(元)",
                "3       440      80%     352.5",
                "本次消费后的卡内余额: 40.5(元)",
                "本次消费获得积分:4",  // 1.5 x 3 steps of 100
                "",
                "客户签名: ______________________",
                ""};
    }

    platform::testing::TempDir spool_;
    testing::MemberControls controls_;
    testing::CardDialogScript card_;
    std::unique_ptr<TCDTicketOfficeOrderShow> module_;
    // Pins the clock so the consumption-time line is fixed.
    ScopedClock clock_{EncodeDateTime(2026, 12, 15, 14, 5, 9)};
};

TEST_F(MemberReceiptTest, TheOneOrderReceiptIsSavedAndSpooledByteForByte) {
    Sale(393);
    // One call writes kReceiptFileName and queues one raw job on the receipt printer; memo1 holds
    // the same lines as the file.
    module_->printexpensedetail();
    const Lines expected = FullLines();
    EXPECT_EQ(module_->memo1(), expected);
    EXPECT_EQ(ReadFile(kReceiptFileName), ExpectedFile(expected));

    const std::vector<platform::SpooledJob> jobs = platform::SpooledJobs("SP-POS76II");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].documentName, "Test Doc");
    EXPECT_EQ(jobs[0].dataType, "RAW");
    const std::string printed = ReadFile(jobs[0].file);
    EXPECT_EQ(printed, ExpectedDocument(expected));
    // Checks the last 12 bytes literally, apart from ExpectedDocument: three line feeds, CR LF
    // after the first two, then the cut sequence and a final CR LF.
    EXPECT_TRUE(printed.ends_with(std::string("\x0a\x0d\x0a\x0a\x0d\x0a\x0a\x1d\x56\x31\x0d\x0a", 12)));
    // A successful print shows no dialog.
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(MemberReceiptTest, ThePLNQWFormLeavesOutBothPointsLines) {
    Sale(393);
    module_->printexpensedetailPLNQW();
    Lines expected = FullLines();
    // Removing the current-points and earned-points lines must drop exactly two entries; the size
    // check keeps an erase that matched nothing from passing silently.
    std::erase(expected, "会员积分: 1200");
    std::erase(expected, "本次消费获得积分:4");
    ASSERT_EQ(expected.size(), FullLines().size() - 2);
    EXPECT_EQ(module_->memo1(), expected);
    EXPECT_EQ(ReadFile(kReceiptFileName), ExpectedFile(expected));
    const std::vector<platform::SpooledJob> jobs = platform::SpooledJobs("SP-POS76II");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(ReadFile(jobs[0].file), ExpectedDocument(expected));
}

TEST_F(MemberReceiptTest, TheFileIsTheUsersOnlyAndReplacesTheLastReceipt) {
    {
        // An older, longer file with mode 0644: after printing, the file must hold only the new
        // receipt with no tail of the old text, and its mode must be 0600.
        std::ofstream old(kReceiptFileName);
        old << "an older receipt, longer than the new one would need to be to overwrite it whole\r\n";
    }
    std::filesystem::permissions(kReceiptFileName, std::filesystem::perms(0644));
    Sale(393);
    module_->printexpensedetail();
    struct stat st {};
    ASSERT_EQ(::stat(kReceiptFileName, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(kReceiptFileName), ExpectedFile(FullLines()));
}

TEST_F(MemberReceiptTest, WithoutAPrinterTheFileIsStillWrittenAndNothingIsShown) {
    // A regular file sits where the spool folder's parent would be, so the folder under it cannot
    // be created and opening the printer fails.
    const std::filesystem::path blocker = spool_.Path() + "/blocker";
    std::ofstream(blocker) << "x";
    ::setenv(platform::kSpoolDirVariable, (blocker / "spool").c_str(), 1);
    Sale(393);
    // The print failure raises nothing and shows no dialog, and the receipt file is still written.
    EXPECT_NO_THROW(module_->printexpensedetail());
    EXPECT_EQ(ReadFile(kReceiptFileName), ExpectedFile(FullLines()));
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(MemberReceiptTest, TheCartsFormReportsAFailedQueueTheDialogsDoesNot) {
    const std::filesystem::path blocker = spool_.Path() + "/blocker";
    std::ofstream(blocker) << "x";
    ::setenv(platform::kSpoolDirVariable, (blocker / "spool").c_str(), 1);
    // The last argument chooses whether a failed open is reported: false returns false silently,
    // true returns false and shows one error dialog.
    EXPECT_FALSE(SendRawReceipt(kReceiptPrinter, "x", false));
    EXPECT_TRUE(dialogs_->Empty());
    EXPECT_FALSE(SendRawReceipt(kReceiptPrinter, "x", true));
    EXPECT_EQ(dialogs_->Records(), (std::vector<platform::DialogRecord>{
                                       {platform::DialogKind::Error, "打开打印机SP-POS76II失败！", "错误"}}));
}

// --- the reprint on the main form ---------------------------------------------------

TEST_F(MemberReceiptTest, TheReprintSendsTheLastReceiptByteForByteAgain) {
    Sale(393);
    module_->printexpensedetail();
    // The reprint sends the saved file again, so its job must equal the first byte for byte; its
    // memo gets one entry per file line, title included.
    main_.actAgainPrintInfoExecute();
    EXPECT_TRUE(dialogs_->Empty());
    const std::vector<platform::SpooledJob> jobs = platform::SpooledJobs("SP-POS76II");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].documentName, "Test Doc");
    EXPECT_EQ(jobs[1].dataType, "RAW");
    EXPECT_EQ(ReadFile(jobs[1].file), ReadFile(jobs[0].file));
    EXPECT_EQ(ReadFile(jobs[1].file), ExpectedDocument(FullLines()));
    EXPECT_EQ(main_.meoAgainPri().size(), FullLines().size());
}

TEST_F(MemberReceiptTest, TheReprintTakesTheFilesLinesAfterItsFirst) {
    // Every reprint job is the fixed wide title and ESC M 1, then the file's lines after its
    // first, each ended by CR LF, then the feed-and-cut tail.
    const std::string title = Utf8ToGbk("              欢迎购票               ") + "\r\n" + "\x1b\x4d\x31\r\n";
    const std::string end = "\x0a\r\n\x0a\r\n\x0a\x1d\x56\x31\r\n";
    struct Case {
        const char* name;
        std::string file;
        std::string body;
    };
    // A file with nothing after its first line, or an empty file, prints only title and tail;
    // empty lines are kept; a lone LF or lone CR each ends a line and goes out as CR LF; GBK bytes
    // are copied without re-encoding.
    const Case cases[] = {
        {"one line only", Utf8ToGbk("   欢迎购票") + "\r\n", ""},
        {"one line without a break", "title", ""},
        {"an empty file", "", ""},
        {"empty lines stay", "title\r\n\r\nA\r\n\r\n", "\r\nA\r\n\r\n"},
        {"LF and CR breaks", "title\nA\rB\n", "A\r\nB\r\n"},
        {"GBK bytes go as they are", "t\r\n" + Utf8ToGbk("会员姓名: 孙丽") + "\r\n", Utf8ToGbk("会员姓名: 孙丽") + "\r\n"},
    };
    // Jobs pile up in the one spool folder, so n counts the expected total after each reprint.
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Truncating rewrites the whole file for each case.
        std::ofstream(kReceiptFileName, std::ios::binary | std::ios::trunc) << c.file;
        main_.actAgainPrintInfoExecute();
        const std::vector<platform::SpooledJob> jobs = platform::SpooledJobs("SP-POS76II");
        ASSERT_EQ(jobs.size(), ++n);
        EXPECT_EQ(ReadFile(jobs.back().file), title + c.body + end);
    }
    EXPECT_TRUE(dialogs_->Empty());
}

TEST_F(MemberReceiptTest, WithoutAReceiptFileOrAPrinterTheReprintSaysSoAndSendsNothing) {
    std::ofstream(kReceiptFileName, std::ios::binary) << "title\r\nA\r\n";
    main_.actAgainPrintInfoExecute();
    // The memo shows both file lines, title included, though only the second is printed.
    ASSERT_EQ(main_.meoAgainPri().size(), 2u);

    // The printer cannot be opened: the spool folder cannot be made.
    const std::filesystem::path blocker = spool_.Path() + "/blocker";
    std::ofstream(blocker) << "x";
    ::setenv(platform::kSpoolDirVariable, (blocker / "spool").c_str(), 1);
    main_.actAgainPrintInfoExecute();
    EXPECT_EQ(dialogs_->Records(), (std::vector<platform::DialogRecord>{
                                       {platform::DialogKind::Error, "打开打印机SP-POS76II失败！", "错误"}}));

    ::setenv(platform::kSpoolDirVariable, spool_.Path().c_str(), 1);
    // With the printer back but no file, the reprint prompts instead of printing.
    std::filesystem::remove(kReceiptFileName);
    main_.actAgainPrintInfoExecute();
    EXPECT_EQ(dialogs_->Last(), (platform::DialogRecord{platform::DialogKind::Prompt, "没有小票信息，不能重打！", "操作提示"}));
    EXPECT_TRUE(main_.meoAgainPri().empty());  // the memo is cleared first
    EXPECT_EQ(platform::SpooledJobs("SP-POS76II").size(), 1u);  // only the first reprint
}

// --- the builder over plain inputs -------------------------------------------------

ReceiptOrder Order(const std::string& name, std::vector<ReceiptLevel> levels, int seats, const std::string& discount,
                   double receivables) {
    // Builds one show with fixed time and place; each level is a price and seat-count pair.
    ReceiptOrder o;
    o.productName = name;
    o.happenTime = "2026-12-20 19:30";
    o.placeName = "歌剧院";
    o.levels = std::move(levels);
    o.seatCount = seats;
    o.discountText = discount;
    o.receivables = receivables;
    return o;
}

// The member's current points are fixed at 300; points and money are the earning rate and the step
// of money it applies to, passed as text.
ReceiptMember Member(double balance, const std::string& points, const std::string& money) {
    ReceiptMember m;
    m.groupName = "大剧院售票处";
    m.name = "王芳";
    m.cardNo = "80000002";
    m.points = "300";
    m.consumePoints = points;
    m.consumeMoney = money;
    m.balance = balance;
    return m;
}

TEST(MemberReceiptLinesTest, ACartPrintsOneClosedBlockPerOrderThenOneBalanceAndThePointsOfAll) {
    const std::vector<ReceiptOrder> orders = {
        Order("茶花女", {{180, 2}, {0, 0}, {80, 1}}, 3, "80", 352),
        Order("天鹅湖", {{0, 1}, {99.5, 2}}, 3, "", 199),
    };
    // The third argument adds both points lines, the fourth closes each order's block with 32
    // dashes; the balance is 1000 - 352 - 199 = 449.
    const Lines lines =
        MemberReceiptLines(Member(1000, "2", "100"), orders, true, true, EncodeDateTime(2026, 1, 2, 3, 4, 5));
    const std::string dashes(32, '-');
    const Lines expected = {"   欢迎购票",
                            "购票院线：大剧院售票处",
                            "会员姓名: 王芳",
                            "会员卡号: 80000002",
                            "会员积分: 300",
                            "本次消费详情:",
                            "消费时间: 2026-01-02 03:04:05",
                            "演出名称: ",
                            "茶花女",
                            "演出时间: 2026-12-20 19:30",
                            "演出剧场: 歌剧院",
                            "票价(元)  数量",
                            "180      2",
                            "80      1",
                            "总数量  总价(元)  折扣  折扣后总金额(元)",
                            "3       440      80%     352",
                            dashes,
                            "演出名称: ",
                            "天鹅湖",
                            "演出时间: 2026-12-20 19:30",
                            "演出剧场: 歌剧院",
                            "票价(元)  数量",
                            "0      1",  // a level at no price with seats still has its line
                            "99.5      2",
                            "总数量  总价(元)  折扣  折扣后总金额(元)",
                            "3       199      %     199",  // an empty discount box
                            dashes,
                            "本次消费后的卡内余额: 449(元)",
                            "本次消费获得积分:8",  // 2 x 3 + 2 x 1
                            "",
                            "客户签名: ______________________",
                            ""};
    EXPECT_EQ(lines, expected);

    // Without the points flag the same cart keeps its two dashed lines but loses both points
    // lines.
    const Lines plain = MemberReceiptLines(Member(1000, "2", "100"), orders, false, true, {});
    EXPECT_EQ(std::count(plain.begin(), plain.end(), dashes), 2);
    EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
                            [](const std::string& l) { return l.starts_with("会员积分: ") || l.starts_with("本次消费获得积分:"); }),
              0);
}

TEST(MemberReceiptLinesTest, TheBalanceIsRoundedToTheCentAndTheMoneyFormKeepsFourDecimals) {
    // One level of 33.3333 x 3 gives a total of 99.9999, kept at four decimals; the balance is
    // 100.5 - 60 = 40.5, and one level puts the totals line at index 14.
    const Lines lines = MemberReceiptLines(Member(100.5, "1", "100"), {Order("X", {{33.3333, 3}}, 3, "100", 60)},
                                           true, false, {});
    EXPECT_EQ(lines.at(14), "3       99.9999      100%     60");
    EXPECT_EQ(lines.at(15), "本次消费后的卡内余额: 40.5(元)");
    // With no levels the totals line moves up to index 13; 100 - 33.333 = 66.667 prints as 66.67,
    // while the receivables keep 33.333.
    const Lines rounded = MemberReceiptLines(Member(100, "1", "100"), {Order("X", {}, 0, "", 33.333)}, true, false, {});
    EXPECT_EQ(rounded.at(13), "0       0      %     33.333");
    EXPECT_EQ(rounded.at(14), "本次消费后的卡内余额: 66.67(元)");
}

TEST(MemberReceiptLinesTest, PointsNeverDivideByNothing) {
    struct Case {
        const char* points;
        double amount;
        const char* money;
        long long expected;
    };
    // Points are the rate times the whole steps of money, integer part only: 0.5 x 10 = 5, 2 x 3 =
    // 6, and 99.99 is no full step; a zero, empty or non-integer step, or a rate that is not a
    // number, gives 0.
    const Case cases[] = {
        {"1.5", 230, "100", 3},  // the integer part of 1.5 x 2
        {"1", 99.99, "100", 0},  {"2", 300, "100", 6},  {"1", 230, "0", 0},   {"1", 230, "", 0},
        {"1", 230, "12.5", 0},   {"x", 230, "100", 0},  {"", 230, "100", 0},  {"0.5", 1000, "100", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.points) + " / " + c.money);
        EXPECT_EQ(ReceiptPoints(c.points, c.amount, c.money), c.expected);
    }
    // The receipt still has its points line then.
    const Lines lines = MemberReceiptLines(Member(10, "1", "0"), {Order("X", {}, 0, "", 5)}, true, false, {});
    // With no levels the points line follows the balance at index 15.
    EXPECT_EQ(lines.at(15), "本次消费获得积分:0");
}

}  // namespace
}  // namespace qor
