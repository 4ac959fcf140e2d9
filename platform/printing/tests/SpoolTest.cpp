// Raw documents and the spool folder: the bytes of a job land as they stand,
// one file a job, in job order, never overwriting one another.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "ProgramDir.h"
#include "RawSpooler.h"
#include "SpoolFolder.h"
#include "TestFiles.h"
#include "TextCodec.h"

namespace qor::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;

namespace fs = std::filesystem;

// What a receipt sends: GBK text, ESC M 1, a NUL, CR LF, the cut GS V 1.
std::string ReceiptBytes() {
    // The text is converted to GBK so the job holds the printer's encoding, not UTF-8.
    std::string bytes = Utf8ToGbk("               欢迎购票                 ") + "\r\n";
    bytes += std::string("\x1B\x4D\x31", 3) + "\r\n";
    bytes += Utf8ToGbk("会员卡号：8800012  余额：320.00") + "\r\n";
    // The zero byte in the middle lets the byte-for-byte test show that writing does not stop at a
    // NUL.
    bytes += std::string("\x00\xFF\x80", 3) + "\r\n";
    bytes += std::string("\x0A\x1D\x56\x31", 4) + "\r\n";
    return bytes;
}

std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator gives no set order, so names are sorted before being compared.
    std::sort(names.begin(), names.end());
    return names;
}

class SpoolTest : public ::testing::Test {
protected:
    // Each test spools into its own temporary folder.
    void SetUp() override { ::setenv(kSpoolDirVariable, spool_.Path().c_str(), 1); }
    void TearDown() override { ::unsetenv(kSpoolDirVariable); }

    TempDir spool_;
};

TEST_F(SpoolTest, ARawJobLandsByteForByteWithItsNameAndDataType) {
    const std::string bytes = ReceiptBytes();
    // Guards the test itself: without a NUL in the bytes, the exact-match check would prove less.
    ASSERT_NE(bytes.find('\0'), std::string::npos);

    // Arguments are the queue, the document name, the data type and the raw bytes.
    const RawJob job = WriteRawDocument("SP-POS76II", "Test Doc", "RAW", bytes);

    EXPECT_FALSE(job.printed);
    // The first job in a queue gets number 1, padded to eight digits, with .prn holding the data,
    // in a folder named after the queue.
    EXPECT_EQ(job.spooled.file, spool_.File("SP-POS76II/00000001.prn"));
    EXPECT_EQ(ReadBytes(job.spooled.file), bytes);
    // Each job is exactly two files sharing its number: the .info description and the .prn data.
    EXPECT_EQ(FileNames(spool_.File("SP-POS76II")), (std::vector<std::string>{"00000001.info", "00000001.prn"}));
    const std::vector<SpooledJob> jobs = SpooledJobs("SP-POS76II");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].documentName, "Test Doc");
    EXPECT_EQ(jobs[0].dataType, "RAW");
    // Receipts name members and cards: both files are the owner's only.
    for (const std::string& f : {jobs[0].file, jobs[0].infoFile})
        EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << f;
}

TEST_F(SpoolTest, TwoJobsAreTwoFilesInJobOrder) {
    const std::string first = ReceiptBytes();
    const std::string second = std::string("\x1B\x40", 2) + Utf8ToGbk("重打小票") + "\r\n";
    WriteRawDocument("SP-POS76II", "Test Doc", "RAW", first);
    WriteRawDocument("SP-POS76II", "Reprint", "RAW", second);
    // An empty document is still a job of its own.
    WriteRawDocument("SP-POS76II", "Test Doc", "RAW", "");

    const std::vector<SpooledJob> jobs = SpooledJobs("SP-POS76II");
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(ReadBytes(jobs[0].file), first);
    EXPECT_EQ(ReadBytes(jobs[1].file), second);
    EXPECT_EQ(jobs[1].documentName, "Reprint");
    EXPECT_EQ(ReadBytes(jobs[2].file), "");
    // Numbers are zero-padded, so comparing file names compares job numbers: 00000001 sorts before
    // 00000002.
    EXPECT_LT(fs::path(jobs[0].file).filename(), fs::path(jobs[1].file).filename());
    EXPECT_LT(fs::path(jobs[1].file).filename(), fs::path(jobs[2].file).filename());
    // Nothing half-written is left behind.
    EXPECT_EQ(FileNames(spool_.File("SP-POS76II")).size(), 6u);
}

TEST_F(SpoolTest, JobsWrittenAtOnceNeverOverwriteOneAnother) {
    // Eight writers each write 25 jobs, so 200 jobs in all race for numbers in one queue.
    constexpr int kWriters = 8, kJobs = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([w] {
            for (int j = 0; j < kJobs; ++j)
                WriteRawDocument("BOCA-2", "Test Doc", "RAW", "writer " + std::to_string(w) + " job " + std::to_string(j));
        });
    for (std::thread& t : writers) t.join();

    const std::vector<SpooledJob> jobs = SpooledJobs("BOCA-2");
    ASSERT_EQ(jobs.size(), static_cast<std::size_t>(kWriters * kJobs));
    std::set<std::string> contents;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Jobs are numbered 1 to 200 with no gap or repeat, even though the writers run at the
        // same time.
        EXPECT_EQ(jobs[i].number, static_cast<int>(i) + 1);
        contents.insert(ReadBytes(jobs[i].file));
    }
    // 200 distinct contents show that no job's file was overwritten by another's.
    EXPECT_EQ(contents.size(), jobs.size());
    // Each writer's own jobs keep their order.
    for (int w = 0; w < kWriters; ++w) {
        int next = 0;
        // The prefix ends in " job ", so with only eight writers, no writer's prefix can match
        // another's text.
        const std::string prefix = "writer " + std::to_string(w) + " job ";
        for (const SpooledJob& job : jobs) {
            const std::string text = ReadBytes(job.file);
            if (text.rfind(prefix, 0) == 0) {
                EXPECT_EQ(text, prefix + std::to_string(next++));
            }
        }
        // All 25 of this writer's jobs were found, in order.
        EXPECT_EQ(next, kJobs);
    }
}

TEST_F(SpoolTest, NumberingGoesOnAfterJobsAlreadyThere) {
    WriteRawDocument("SP-POS76II", "Test Doc", "RAW", "one");
    WriteRawDocument("SP-POS76II", "Test Doc", "RAW", "two");
    // Job 1 is removed and job 2 stays, so the next number comes after the highest job still
    // there.
    fs::remove(spool_.File("SP-POS76II/00000001.prn"));
    fs::remove(spool_.File("SP-POS76II/00000001.info"));
    const RawJob job = WriteRawDocument("SP-POS76II", "Test Doc", "RAW", "three");
    // The next job is 3: number 1 is not reused even though its files are gone.
    EXPECT_EQ(job.spooled.number, 3);
    EXPECT_EQ(ReadBytes(spool_.File("SP-POS76II/00000002.prn")), "two");
}

// Slashes, backslashes and line breaks each turn into '_', and a bare ".." becomes "_", so no
// queue name can leave the spool folder.
TEST_F(SpoolTest, QueueNamesStayInsideTheSpoolFolder) {
    const struct {
        const char* queue;
        const char* folder;
    } cases[] = {
        {"../outside", ".._outside"},
        {"\\\\server\\BOCA-2", "__server_BOCA-2"},
        {"..", "_"},
        {"a\nb", "a_b"},
    };
    for (const auto& c : cases) {
        const RawJob job = WriteRawDocument(c.queue, "Test Doc", "RAW", "x");
        EXPECT_EQ(fs::path(job.spooled.file).parent_path(), fs::path(spool_.File(c.folder))) << c.queue;
    }
    // Nothing was written to the folder above the spool folder.
    EXPECT_FALSE(fs::exists(fs::path(spool_.Path()).parent_path() / "outside"));
}

TEST_F(SpoolTest, TheInfoFileKeepsEveryValueOnOneLine) {
    const RawJob job = WriteRawDocument("SP-POS76II", "Test\r\nDoc", "RAW", "x");
    // The info file holds one key=value line each for document, data type and queue; the CR and LF
    // in the name each become a space, giving two spaces.
    EXPECT_EQ(ReadBytes(job.spooled.infoFile), "Document=Test  Doc\nDataType=RAW\nQueue=SP-POS76II\n");
    EXPECT_EQ(SpooledJobs("SP-POS76II").at(0).documentName, "Test  Doc");
}

TEST_F(SpoolTest, AQueueThatCannotBeOpenedRaisesAndSendsNothing) {
    // No queue name at all.
    try {
        // A name of only whitespace counts as no queue, and the message then holds no name.
        WriteRawDocument(" ", "Test Doc", "RAW", "x");
        ADD_FAILURE() << "no error";
    } catch (const PrintError& e) {
        EXPECT_STREQ(e.what(), "打开打印机 失败！");
    }

    // A spool folder that is a file.
    const std::string blocker = spool_.File("blocked");
    testing::WriteBytes(blocker, "not a folder");
    ::setenv(kSpoolDirVariable, blocker.c_str(), 1);
    try {
        WriteRawDocument("SP-POS76II", "Test Doc", "RAW", "x");
        ADD_FAILURE() << "no error";
    } catch (const PrintError& e) {
        EXPECT_STREQ(e.what(), "打开打印机SP-POS76II失败！");
        // The error carries a detail besides its message.
        EXPECT_FALSE(e.Detail().empty());
    }
    // The failed job leaves the blocking file's contents untouched.
    EXPECT_EQ(ReadBytes(blocker), "not a folder");
}

// The spool folder is a setting, never a fallback: with it, a job lands in
// the folder it names; without it, a queue the scheduler does not have (or
// no scheduler at all) is a failed open and nothing is written anywhere.
TEST(SpoolSetting, TheSettingAloneSendsJobsToTheSpoolFolder) {
    ::unsetenv(kSpoolDirVariable);
    // Two separate folders show that both a relative and an absolute setting are followed.
    TempDir program, elsewhere;
    SetProgramDirForTesting(program.Path());
    const std::string queue = "qor-no-such-queue-7f3a";
    const std::string bytes("\x1B\x4D\x31\x00", 4);
    const struct {
        const char* name;
        // Each case's first row leaves this empty, so no settings file is written.
        std::string setting;  // the file's text; empty: no file
        std::string folder;   // where the job lands; empty: a failed open
    } cases[] = {
        {"no setting", "", ""},
        {"another section only", "[ShippingList]\nPaper=A4\n", ""},
        {"an empty folder", "[Spool]\nFolder=\n", ""},
        {"relative to the program", "[Spool]\r\nFolder=spool\r\n", program.File("spool")},
        {"absolute", "[Spool]\nFolder=" + elsewhere.File("jobs") + "\n", elsewhere.File("jobs")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no spool folder and no settings file, so earlier cases cannot leak
        // into it.
        fs::remove_all(program.File("spool"));
        fs::remove(program.File(kPrintSetFileName));
        if (!c.setting.empty()) testing::WriteBytes(program.File(kPrintSetFileName), c.setting);
        // The spool-only mode is on exactly when a folder is named: a missing file, another
        // section only, or an empty value all leave it off.
        EXPECT_EQ(SpoolOnly(), !c.folder.empty());
        if (c.folder.empty()) {
            try {
                WriteRawDocument(queue, "Test Doc", "RAW", bytes);
                ADD_FAILURE() << "no error";
            } catch (const PrintError& e) {
                EXPECT_STREQ(e.what(), "打开打印机qor-no-such-queue-7f3a失败！");
                EXPECT_FALSE(e.Detail().empty());
            }
            // A failed open creates no spool folder.
            EXPECT_FALSE(fs::exists(program.File("spool")));
            continue;
        }
        const RawJob job = WriteRawDocument(queue, "Test Doc", "RAW", bytes);
        EXPECT_FALSE(job.printed);
        // The job lands at folder/queue/00000001.prn, since every case starts from an empty
        // folder.
        EXPECT_EQ(job.spooled.file, c.folder + "/" + queue + "/00000001.prn");
        EXPECT_EQ(ReadBytes(job.spooled.file), bytes);
    }
    // Resets the program folder, because this test is outside the fixture that would otherwise do
    // it.
    SetProgramDirForTesting("");
}

}  // namespace
}  // namespace qor::platform
