// CONFIGURE.CONF's order-handling keys: defaults, reading bad values, the
// texts written, the window computed for today, comparing, and what "确定"
// saves or refuses.

#include <gtest/gtest.h>

#include <string>

#include "Clock.h"
#include "IniFile.h"
#include "OrderHandlerSetting.h"
#include "TestFiles.h"

namespace qor {
namespace {

using platform::testing::ReadBytes;
using platform::testing::TempDir;
using platform::testing::WriteBytes;
using K = TOrderTimeKind;

// ScopedClock in the fixture pins now to this moment, so "today" in every expectation is kNow's
// day.
const DateTime kNow = EncodeDateTime(2026, 3, 10, 14, 25, 0);

// Times are whole hours, so 8 means 08:00:00.
TOrderTimePeriodSetting Period(K bk, int bd, int bh, K ek, int ed, int eh) {
    return {bk, bd, EncodeTime(bh, 0, 0), ek, ed, EncodeTime(eh, 0, 0)};
}

class OrderHandlerSettingTest : public ::testing::Test {
protected:
    std::string File() const { return dir_.File("CONFIGURE.CONF"); }
    // "<missing>" tells an absent key apart from one written as empty text.
    std::string Key(const std::string& key) const {
        return TIniFile(File()).ReadString("OrderTimePeriodInOrderHandler", key, "<missing>");
    }
    TempDir dir_;
    ScopedClock clock_{kNow};
};

// The defaults are TodayBefore with 1 day at midnight through Today at midnight, so the window
// runs from midnight of the day before kNow to midnight of kNow's day.
TEST_F(OrderHandlerSettingTest, WithoutAFileTheWindowRunsFromYesterdayToTodayAndNoPrinterIsSet) {
    const TOrderTimePeriodSetting s = LoadOrderTimeSettingFromConfigFile(File());
    DateTime begin, end;
    ASSERT_TRUE(ExtractOrderTimeSetting(s, begin, end));
    EXPECT_EQ(begin, EncodeDateTime(2026, 3, 9));
    EXPECT_EQ(end, EncodeDateTime(2026, 3, 10));
    EXPECT_EQ(LoadPrinterNameFromConfigFile(File()), "");
}

TEST_F(OrderHandlerSettingTest, LoadReadsEachKeyAndFallsBackOnBadValues) {
    struct Case {
        const char* name;
        const char* lines;
        TOrderTimePeriodSetting expected;
    };
    // The fallback setting is TodayBefore, 1 day, midnight, through Today, 0 days, midnight. Each
    // bad key falls back alone, only the exact kind names are accepted (not "otkToday"), and a
    // NoDefine side reads neither its days nor its time.
    const Case cases[] = {
        {"stored values", "BeginOrderTimeKind=TodayBefore\nBeginOrderDates=3\nBeginOrderTime=08:00:00\n"
                          "EndOrderTimeKind=Today\nEndOrderDates=0\nEndOrderTime=18:00:00\n",
         Period(K::otkTodayBefore, 3, 8, K::otkToday, 0, 18)},
        {"kind naming no kind", "BeginOrderTimeKind=otkToday\nEndOrderTimeKind=Tomorrow\n",
         Period(K::otkTodayBefore, 1, 0, K::otkToday, 0, 0)},
        {"days not a number", "BeginOrderDates=three\n", Period(K::otkTodayBefore, 1, 0, K::otkToday, 0, 0)},
        {"time not a time of day", "BeginOrderTime=25:00:00\nEndOrderTime=noon\n",
         Period(K::otkTodayBefore, 1, 0, K::otkToday, 0, 0)},
        {"hours and minutes only", "BeginOrderTime=07:30\n",
         {K::otkTodayBefore, 1, EncodeTime(7, 30, 0), K::otkToday, 0, {}}},
        {"NoDefine reads neither days nor time",
         "BeginOrderTimeKind=NoDefine\nBeginOrderDates=9\nBeginOrderTime=09:00:00\n"
         "EndOrderTimeKind=NoDefine\nEndOrderDates=9\nEndOrderTime=09:00:00\n",
         {K::otkNoDefine, 1, {}, K::otkNoDefine, 0, {}}},
    };
    // Each case overwrites the whole file, so no earlier case's keys leak in.
    for (const Case& c : cases) {
        WriteBytes(File(), std::string("[OrderTimePeriodInOrderHandler]\n") + c.lines);
        const TOrderTimePeriodSetting s = LoadOrderTimeSettingFromConfigFile(File());
        EXPECT_EQ(s.BeginKind, c.expected.BeginKind) << c.name;
        EXPECT_EQ(s.BeginDays, c.expected.BeginDays) << c.name;
        EXPECT_EQ(s.BeginTime, c.expected.BeginTime) << c.name;
        EXPECT_EQ(s.EndKind, c.expected.EndKind) << c.name;
        EXPECT_EQ(s.EndDays, c.expected.EndDays) << c.name;
        EXPECT_EQ(s.EndTime, c.expected.EndTime) << c.name;
    }
}

// The file already holds another section, which must survive the save.
TEST_F(OrderHandlerSettingTest, SaveWritesKindNamesAndEmptyTextsForNoDefineBesideTheBoxOfficeSections) {
    WriteBytes(File(), "[Sections]\nShowMAPKPIC=Y\n");
    SaveOrderTimeSettingToConfigFile(Period(K::otkTodayBefore, 3, 8, K::otkToday, 0, 18), File());
    EXPECT_EQ(Key("BeginOrderTimeKind"), "TodayBefore");
    EXPECT_EQ(Key("BeginOrderDates"), "3");
    EXPECT_EQ(Key("BeginOrderTime"), "08:00:00");
    EXPECT_EQ(Key("EndOrderTimeKind"), "Today");
    EXPECT_EQ(Key("EndOrderTime"), "18:00:00");
    EXPECT_TRUE(CompareOrderTimeSetting(LoadOrderTimeSettingFromConfigFile(File()),
                                        Period(K::otkTodayBefore, 3, 8, K::otkToday, 0, 18)));

    // A NoDefine side writes its days and time keys as empty text rather than leaving them out.
    SaveOrderTimeSettingToConfigFile({K::otkNoDefine, 0, {}, K::otkNoDefine, 0, {}}, File());
    for (const char* key : {"BeginOrderDates", "BeginOrderTime", "EndOrderDates", "EndOrderTime"})
        EXPECT_EQ(Key(key), "") << key;
    EXPECT_EQ(Key("BeginOrderTimeKind"), "NoDefine");
    EXPECT_EQ(Key("EndOrderTimeKind"), "NoDefine");
    EXPECT_EQ(TIniFile(File()).ReadString("Sections", "ShowMAPKPIC", ""), "Y");

    SavePrinterNameToConfigFile("配送单打印机", File());
    EXPECT_EQ(LoadPrinterNameFromConfigFile(File()), "配送单打印机");
}

// Begin: three days before kNow's day at 08:00. End: kNow's day at 18:00.
TEST_F(OrderHandlerSettingTest, WindowCountsDaysBackFromTodayAndLeavesAnOpenEndUncomputed) {
    DateTime begin, end;
    ASSERT_TRUE(ExtractOrderTimeSetting(Period(K::otkTodayBefore, 3, 8, K::otkToday, 0, 18), begin, end));
    EXPECT_EQ(begin, EncodeDateTime(2026, 3, 7, 8, 0, 0));
    EXPECT_EQ(end, EncodeDateTime(2026, 3, 10, 18, 0, 0));

    // Days of a side of kind Today do not count.
    ASSERT_TRUE(ExtractOrderTimeSetting(Period(K::otkToday, 5, 8, K::otkTodayBefore, 1, 18), begin, end));
    EXPECT_EQ(begin, EncodeDateTime(2026, 3, 10, 8, 0, 0));
    EXPECT_EQ(end, EncodeDateTime(2026, 3, 9, 18, 0, 0));

    const DateTime untouched = EncodeDateTime(2000, 1, 1);
    // With either side NoDefine the call returns false and writes neither output.
    for (const TOrderTimePeriodSetting& open : {Period(K::otkNoDefine, 1, 0, K::otkToday, 0, 0),
                                                Period(K::otkTodayBefore, 1, 0, K::otkNoDefine, 0, 0)}) {
        begin = end = untouched;
        EXPECT_FALSE(ExtractOrderTimeSetting(open, begin, end));
        EXPECT_EQ(begin, untouched);
        EXPECT_EQ(end, untouched);
    }
}

// The last case shows that a NoDefine begin on both sides makes every other field irrelevant. Each
// case is checked in both argument orders.
TEST_F(OrderHandlerSettingTest, CompareLooksPastTheBeginKindOnlyWhenItIsNotNoDefine) {
    const TOrderTimePeriodSetting base = Period(K::otkTodayBefore, 3, 8, K::otkToday, 0, 18);
    struct Case {
        const char* name;
        TOrderTimePeriodSetting a, b;
        bool equal;
    };
    auto with = [&](auto change) {
        TOrderTimePeriodSetting s = base;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"same", base, base, true},
        {"begin kind", base, with([](auto& s) { s.BeginKind = K::otkToday; }), false},
        {"begin days", base, with([](auto& s) { s.BeginDays = 4; }), false},
        {"begin time", base, with([](auto& s) { s.BeginTime = EncodeTime(8, 0, 1); }), false},
        {"end kind", base, with([](auto& s) { s.EndKind = K::otkTodayBefore; }), false},
        {"end days", base, with([](auto& s) { s.EndDays = 2; }), false},
        {"end time", base, with([](auto& s) { s.EndTime = EncodeTime(17, 0, 0); }), false},
        {"both NoDefine, rest differs", Period(K::otkNoDefine, 1, 1, K::otkNoDefine, 1, 1),
         Period(K::otkNoDefine, 9, 9, K::otkToday, 9, 9), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareOrderTimeSetting(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(CompareOrderTimeSetting(c.b, c.a), c.equal) << c.name;
    }
}

// An unchanged setting writes nothing, and a changed printer alone writes only the printer.
// Invalid windows write nothing. A new window without a printer saves the period but no printer.
// An unlimited window with the loaded printer saves the period only.
TEST_F(OrderHandlerSettingTest, ApplyChecksTheWindowThenRequiresThePrinter) {
    const TOrderHandlerSetting loaded{Period(K::otkTodayBefore, 1, 0, K::otkToday, 0, 0), "P1"};
    struct Case {
        const char* name;
        TOrderHandlerSetting chosen;
        TOrderHandlerSettingApply result;
        const char* beginKindAfter;  // what the file holds afterwards
        const char* printerAfter;
    };
    const Case cases[] = {
        {"unchanged", loaded, TOrderHandlerSettingApply::Saved, "<missing>", "<missing>"},
        {"new printer only", {loaded.Period, "P2"}, TOrderHandlerSettingApply::Saved, "<missing>", "P2"},
        {"begin after end", {Period(K::otkToday, 0, 18, K::otkToday, 0, 8), "P2"},
         TOrderHandlerSettingApply::WindowInvalid, "<missing>", "<missing>"},
        {"begin equal to end", {Period(K::otkToday, 0, 8, K::otkToday, 0, 8), "P2"},
         TOrderHandlerSettingApply::WindowInvalid, "<missing>", "<missing>"},
        {"new window, no printer", {Period(K::otkTodayBefore, 3, 8, K::otkToday, 0, 18), ""},
         TOrderHandlerSettingApply::PrinterMissing, "TodayBefore", "<missing>"},
        {"no limit", {{K::otkNoDefine, 0, {}, K::otkNoDefine, 0, {}}, "P1"}, TOrderHandlerSettingApply::Saved,
         "NoDefine", "<missing>"},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, so "<missing>" shows exactly what that case alone
        // wrote.
        std::remove(File().c_str());
        EXPECT_EQ(ApplyOrderHandlerSetting(loaded, c.chosen, File()), c.result) << c.name;
        EXPECT_EQ(Key("BeginOrderTimeKind"), c.beginKindAfter) << c.name;
        EXPECT_EQ(TIniFile(File()).ReadString("OrderShippingList", "PrinterName", "<missing>"), c.printerAfter)
            << c.name;
    }
}

}  // namespace
}  // namespace qor
