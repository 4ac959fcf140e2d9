/*
 * Tests TCopyProductShow on an in-memory product list, with a fixed clock and a recorded dialog
 * service standing in for message boxes. The server is a lambda that records each copy it is asked
 * for and can refuse one chosen call. The tests cover several things: the proposed rows, how an
 * unposted edit is saved, and refusals made before anything is sent (a sale start that is not
 * earlier than the performance, or a name that is too long). They also cover a server refusal
 * partway through, and the rules for the copy count's keys and values.
 */
#include "CopyProductShow.h"

#include <gtest/gtest.h>

#include "Clock.h"
#include "DialogsTestSupport.h"
#include "FormatUtils.h"

namespace qor {
namespace {

using platform::DataPacket;
using platform::DialogKind;
using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;

// Null prints as "~" so that an unset value can be told apart from a time.
std::string Text(const Variant& v) { return v.IsNull() ? "~" : FormatDateTime("yyyy-mm-dd hh:nn:ss", v.GetDateTime()); }

class CopyProductShowTest : public ::testing::Test {
protected:
    // The second product plays on June 30, so copying it one day later crosses into July.
    CopyProductShowTest() {
        products_.AddField("PRODUCTCODE", FieldType::String, 8);
        products_.AddField("CNAME", FieldType::String, 128);
        products_.AddField("HAPPENTIME", FieldType::DateTime);
        products_.AddField("SALEBEGINTIME", FieldType::DateTime);
        products_.CreateDataSet();
        for (auto [code, name, happen] : {std::tuple{"P0000001", "歌剧《茶花女》", EncodeDateTime(2027, 5, 1, 19, 30)},
                                          {"P0000002", "芭蕾舞剧《天鹅湖》", EncodeDateTime(2027, 6, 30, 14, 0)}}) {
            products_.Append();
            products_.FieldByName("PRODUCTCODE").SetValue(code);
            products_.FieldByName("CNAME").SetValue(name);
            products_.FieldByName("HAPPENTIME").SetValue(Variant(happen));
            products_.FieldByName("SALEBEGINTIME").SetValue(Variant(EncodeDateTime(2026, 1, 1, 9, 0)));
            products_.Post();
        }
    }

    // Every copy the server is asked for, as "code name happen salebegin"; the
    // server refuses the call numbered `refuseAt` (1-based).
    TCopyProductCall Server(int refuseAt = 0) {
        // Each call checks the context and that the delta holds exactly one row.
        return [this, refuseAt](const std::string& context, const std::string& code, const DataPacket& delta) {
            EXPECT_EQ(context, "CTX");
            EXPECT_EQ(delta.rows.size(), 1u);
            const auto& row = delta.rows.at(0).values;
            sent_.push_back(code + " " + row.at(delta.FieldIndex("NAME")).GetString() + " " +
                            Text(row.at(delta.FieldIndex("HAPPENTIME"))) + " " +
                            Text(row.at(delta.FieldIndex("SALEBEGINTIME"))));
            // Only the call numbered refuseAt returns false. With Server(3), calls 1 and 2 succeed
            // and call 3 is refused. The default 0 never refuses.
            return static_cast<int>(sent_.size()) != refuseAt;
        };
    }
    // Three copies proposed afresh, the second's `field` changed as in the grid.
    void ChangeSecondOfThree(TCopyProductShow& copy, const char* field, const Variant& value) {
        // Earlier calls and dialogs are cleared so that each case checks only its own.
        sent_.clear();
        dialogs_.service->Clear();
        copy.actCopy(3);
        // Record numbers are 1-based, so 2 is the second proposed copy.
        copy.Copies().SetRecNo(2);
        copy.Copies().Edit();
        copy.Copies().FieldByName(field).SetValue(value);
        copy.Copies().Post();
    }
    std::string Proposed(TCopyProductShow& copy) {
        TClientDataSet& ds = copy.Copies();
        std::string out;
        // Reads each record by its 1-based number, with date and time shown as separate columns as
        // the grid shows them.
        for (int r = 1; r <= ds.RecordCount(); ++r)
            out += std::to_string(ds.ValueAt(r, ds.FieldByName("RecNo")).GetInt()) + " " +
                   ds.ValueAt(r, ds.FieldByName("NAME")).GetString() + " " +
                   FormatDateTime("yyyy-mm-dd", ds.ValueAt(r, ds.FieldByName("HAPPENDATE")).GetDateTime()) + " " +
                   FormatDateTime("hh:nn", ds.ValueAt(r, ds.FieldByName("HAPPENTIME")).GetDateTime()) + " " +
                   Text(ds.ValueAt(r, ds.FieldByName("SALEBEGINTIME"))) + "\n";
        return out;
    }

    // The clock is fixed at 2027-04-10 15:45:12, and the sale start is expected to become that day
    // at midnight.
    ScopedClock clock_{EncodeDateTime(2027, 4, 10, 15, 45, 12)};
    qor::testing::RecordedDialogs dialogs_;
    TClientDataSet products_;
    std::vector<std::string> sent_;
};

TEST_F(CopyProductShowTest, ProposesOneCopyADayAfterTheSourceAtItsTime) {
    TCopyProductShow copy(products_, "P0000001", Server());
    // The product list had a sale start of 2026-01-01 09:00, but the source row shows today at
    // midnight.
    EXPECT_EQ(Text(copy.Source().FieldByName("SALEBEGINTIME").Value()), "2027-04-10 00:00:00");
    EXPECT_FALSE(copy.GridOpen());
    // Three copies fall 1, 2 and 3 days after the source's 2027-05-01, each keeping its 19:30
    // time.
    copy.actCopy(3);
    EXPECT_TRUE(copy.GridOpen());
    EXPECT_EQ(Proposed(copy),
              "1 歌剧《茶花女》 2027-05-02 19:30 2027-04-10 00:00:00\n"
              "2 歌剧《茶花女》 2027-05-03 19:30 2027-04-10 00:00:00\n"
              "3 歌剧《茶花女》 2027-05-04 19:30 2027-04-10 00:00:00\n");
    EXPECT_EQ(copy.Copies().RecNo(), 1);
    EXPECT_TRUE(copy.Copies().FieldByName("RecNo").ReadOnly());
    EXPECT_FALSE(copy.Copies().FieldByName("HAPPENDATE").ReadOnly());

    // A second 复制 starts the list over, across the month's end of another source.
    TCopyProductShow june(products_, "P0000002", Server());
    // Copying 2 and then 1 leaves a single row, so each 复制 replaces the list. June 30 plus one day
    // gives July 1.
    june.actCopy(2);
    june.actCopy(1);
    EXPECT_EQ(Proposed(june), "1 芭蕾舞剧《天鹅湖》 2027-07-01 14:00 2027-04-10 00:00:00\n");
}

TEST_F(CopyProductShowTest, CopiesEachRowAsEditedOneCallEach) {
    TCopyProductShow copy(products_, "P0000001", Server());
    // The changed sale start of the source is sent with every copy.
    copy.Source().Edit();
    copy.Source().FieldByName("SALEBEGINTIME").SetValue(Variant(EncodeDateTime(2027, 4, 20, 10, 0)));
    copy.Source().Post();
    copy.actCopy(2);
    TClientDataSet& rows = copy.Copies();
    // The last row is edited and left unposted.
    rows.Last();
    rows.Edit();
    rows.FieldByName("NAME").SetValue("歌剧《茶花女》加演");
    rows.FieldByName("HAPPENDATE").SetValue(Variant(EncodeDate(2027, 5, 9)));
    rows.FieldByName("HAPPENTIME").SetValue(Variant(EncodeTime(14, 0, 0)));
    // Still in editing when 确定 is pressed: the edit is posted first.
    EXPECT_EQ(copy.actSave("CTX"), TCopyProductShow::SaveResult::Copied);
    // HAPPENDATE and HAPPENTIME are sent as one date-time: 2027-05-09 plus 14:00 gives 2027-05-09
    // 14:00:00.
    EXPECT_EQ(sent_, (std::vector<std::string>{
                         "P0000001 歌剧《茶花女》 2027-05-02 19:30:00 2027-04-20 10:00:00",
                         "P0000001 歌剧《茶花女》加演 2027-05-09 14:00:00 2027-04-20 10:00:00"}));
    EXPECT_TRUE(dialogs_.service->Empty());
}

TEST_F(CopyProductShowTest, RefusesASaleStartNotBeforeACopysPerformance) {
    struct Case {
        const char* name;
        platform::DateTime saleBegin;  // of the second copy, on 2027-05-03 19:30
        TCopyProductShow::SaveResult result;
    };
    // The second copy plays on 2027-05-03 at 19:30 (May 1 plus 2 days). The sale start must be
    // strictly earlier, so 19:29 passes and 19:30 is refused.
    const Case cases[] = {
        {"a minute before", EncodeDateTime(2027, 5, 3, 19, 29), TCopyProductShow::SaveResult::Copied},
        {"equal", EncodeDateTime(2027, 5, 3, 19, 30), TCopyProductShow::SaveResult::Refused},
        {"later", EncodeDateTime(2027, 5, 4, 0, 0), TCopyProductShow::SaveResult::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCopyProductShow copy(products_, "P0000001", Server());
        ChangeSecondOfThree(copy, "SALEBEGINTIME", Variant(c.saleBegin));
        EXPECT_EQ(copy.actSave("CTX"), c.result);
        if (c.result == TCopyProductShow::SaveResult::Refused) {
            // A refusal sends nothing at all, not even the valid first row.
            EXPECT_TRUE(sent_.empty());
            EXPECT_EQ(dialogs_.service->Records(),
                      (std::vector<platform::DialogRecord>{
                          {DialogKind::Error, "售票开始时间不能超过演出时间！", "错误"}}));
        } else {
            EXPECT_EQ(sent_.size(), 3u);
        }
    }
}

// A copy renamed past the name's size (the source's CNAME, 128 here) is
// refused before any copy is sent, naming its row; one at the size is sent.
TEST_F(CopyProductShowTest, RefusesARenamedCopyLongerThanTheNameHolds) {
    // The limit counts characters, not bytes. 128 copies of the multi-byte "名" are allowed, and
    // one more gives the "129" in the refusal.
    std::string atSize;
    for (int i = 0; i < 128; ++i) atSize += "名";
    struct Case {
        std::string secondName;
        TCopyProductShow::SaveResult result;
        const char* refusal;
    };
    const Case cases[] = {
        {atSize + "名", TCopyProductShow::SaveResult::Refused, "第2行的演出名称最多128个字，现有129个字"},
        {atSize, TCopyProductShow::SaveResult::Copied, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        TCopyProductShow copy(products_, "P0000001", Server());
        ChangeSecondOfThree(copy, "NAME", Variant(c.secondName));
        EXPECT_EQ(copy.actSave("CTX"), c.result);
        if (*c.refusal) {
            EXPECT_TRUE(sent_.empty());
            EXPECT_EQ(dialogs_.service->Records(),
                      (std::vector<platform::DialogRecord>{{DialogKind::Error, c.refusal, "错误"}}));
            // The refused row keeps its long name, so the operator can shorten it in place.
            EXPECT_EQ(copy.Copies().ValueAt(2, copy.Copies().FieldByName("NAME")).GetString(), c.secondName);
        } else {
            ASSERT_EQ(sent_.size(), 3u);
            // The prefix is "P0000001 " (9 bytes) followed by the name's bytes, which shows the
            // full-length name was sent unchanged.
            EXPECT_EQ(sent_[1].substr(0, 9 + atSize.size()), "P0000001 " + atSize);
            EXPECT_TRUE(dialogs_.service->Empty()) << dialogs_.service->Last().text;
        }
    }
}

TEST_F(CopyProductShowTest, AServerRefusalStopsAndSaysHowManyWereCopied) {
    // Call 3 of 4 is refused, so two copies are made and the fourth is never requested.
    TCopyProductShow copy(products_, "P0000001", Server(3));
    copy.actCopy(4);
    EXPECT_EQ(copy.actSave("CTX"), TCopyProductShow::SaveResult::Broken);
    EXPECT_EQ(sent_.size(), 3u);  // the fourth is never asked for
    EXPECT_EQ(copy.CopiedCount(), 2);
    EXPECT_EQ(dialogs_.service->Records(),
              (std::vector<platform::DialogRecord>{{DialogKind::Error, "已复制 2 个演出，发生错误中断复制。", "错误"}}));

    // A server call that raises is a refusal too.
    TCopyProductShow raising(products_, "P0000001", [](const std::string&, const std::string&, const DataPacket&) -> bool {
        // An exception from the server call counts as a refusal, here with none copied.
        throw platform::ServerError("database is locked");
    });
    raising.actCopy(1);
    EXPECT_EQ(raising.actSave("CTX"), TCopyProductShow::SaveResult::Broken);
    EXPECT_EQ(dialogs_.service->Last().text, "已复制 0 个演出，发生错误中断复制。");
}

TEST(CopyCountEdit, KeysAndCounts) {
    // Digits, tab and carriage return are accepted. Minus, plus, space, letters, the dot and
    // escape are not.
    for (char key : std::string("0123456789\t\r")) EXPECT_TRUE(CopyCountKeyAccepted(key)) << int(key);
    for (char key : std::string("-+ a.\x1b")) EXPECT_FALSE(CopyCountKeyAccepted(key)) << int(key);
    struct Case {
        const char* text;
        bool allowed, offered;
    };
    // A copy is offered only when allowed is true and the count is 1 to 99. Empty, 0, 00 and 100
    // are not offered, and neither is 7 when copying is not allowed.
    const Case cases[] = {{"", true, false},  {"0", true, false},  {"00", true, false}, {"1", true, true},
                          {"99", true, true}, {"100", true, false}, {"7", false, false}};
    for (const Case& c : cases) EXPECT_EQ(CanCopy(c.text, c.allowed), c.offered) << c.text;
}

}  // namespace
}  // namespace qor
