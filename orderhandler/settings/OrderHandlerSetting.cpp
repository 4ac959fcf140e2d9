/*
 * Reads and writes the order-handling operator settings kept in an INI file: the begin and end
 * sides of the creation-time window, and the shipping-list printer name. Each side's three keys
 * and defaults come from a SideKeys table, so LoadSide and SaveSide serve both ends. Loading falls
 * back per key, and saving writes both sides before one flush. ExtractOrderTimeSetting turns the
 * kinds into moments relative to today. ApplyOrderHandlerSetting compares the chosen settings with
 * the loaded ones, checks them and saves only what changed.
 */
#include "OrderHandlerSetting.h"

#include <cstdio>
#include <optional>

#include "FormatUtils.h"
#include "IniFile.h"
#include "ProgramDir.h"

namespace qor {
namespace {

constexpr const char* kPeriodSection = "OrderTimePeriodInOrderHandler";
constexpr const char* kPrinterSection = "OrderShippingList";
constexpr const char* kTimeFormat = "hh:nn:ss";

// Begin and end share the load and save code and differ only in key names and defaults: begin
// defaults to one day before today, end to today.
struct SideKeys {
    const char* kind;
    const char* days;
    const char* time;
    TOrderTimeKind defaultKind;
    int defaultDays;
};
constexpr SideKeys kBegin{"BeginOrderTimeKind", "BeginOrderDates", "BeginOrderTime", TOrderTimeKind::otkTodayBefore, 1};
constexpr SideKeys kEnd{"EndOrderTimeKind", "EndOrderDates", "EndOrderTime", TOrderTimeKind::otkToday, 0};

// Only an exact match with a kind's file name counts, "NoDefine" included; any other text gives
// none, so the caller falls back to the key's default.
std::optional<TOrderTimeKind> KindFromName(const std::string& name) {
    for (TOrderTimeKind kind : {TOrderTimeKind::otkTodayBefore, TOrderTimeKind::otkToday, TOrderTimeKind::otkNoDefine})
        if (name == OrderTimeKindName(kind)) return kind;
    return std::nullopt;
}

// "hh:nn:ss" or "hh:nn" of a real time of day.
std::optional<DateTime> ParseTimeOfDay(const std::string& text) {
    int h = 0, m = 0, s = 0, used = 0;
    // %n stores how many characters were consumed, so trailing text is rejected: "08:30:00"
    // passes, "08:30:00x" does not; %2d also takes single digits, as in "8:30:00".
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &used) == 3 && used == int(text.size())) {
    } else if (s = 0, used = 0; std::sscanf(text.c_str(), "%2d:%2d%n", &h, &m, &used) == 2 && used == int(text.size())) {
    } else {
        return std::nullopt;
    }
    // Reading a field is not enough: an out-of-range value such as "25:00" is rejected here.
    if (!IsValidTime(h, m, s, 0)) return std::nullopt;
    return EncodeTime(h, m, s);
}

void LoadSide(const TIniFile& ini, const SideKeys& keys, TOrderTimeKind& kind, int& days, DateTime& time) {
    kind = KindFromName(ini.ReadString(kPeriodSection, keys.kind, OrderTimeKindName(keys.defaultKind)))
               .value_or(keys.defaultKind);
    // An open side stops here, so its days and time keep whatever the caller's struct already
    // held.
    if (kind == TOrderTimeKind::otkNoDefine) return;
    days = ini.ReadInteger(kPeriodSection, keys.days, keys.defaultDays);
    time = ParseTimeOfDay(ini.ReadString(kPeriodSection, keys.time, "00:00:00")).value_or(DateTime{});
}

void SaveSide(TIniFile& ini, const SideKeys& keys, TOrderTimeKind kind, int days, DateTime time) {
    ini.WriteString(kPeriodSection, keys.kind, OrderTimeKindName(kind));
    const bool open = kind == TOrderTimeKind::otkNoDefine;
    // An open side writes empty days and time, so values from an earlier bounded setting do not
    // linger in the file.
    ini.WriteString(kPeriodSection, keys.days, open ? "" : std::to_string(days));
    ini.WriteString(kPeriodSection, keys.time, open ? "" : FormatDateTime(kTimeFormat, TimeOf(time)));
}

DateTime SideMoment(TOrderTimeKind kind, int days, DateTime time) {
    // Only TodayBefore uses the days. For example, TodayBefore with 1 day and 08:00 gives
    // yesterday at 08:00, while Today with any days gives today at that time.
    const DateTime day = kind == TOrderTimeKind::otkTodayBefore ? IncDay(Today(), -days) : Today();
    return DateTime{day.days + TimeOf(time).days};
}

}  // namespace

std::string OrderHandlerConfigFile() { return BesideProgram("CONFIGURE.CONF"); }

const char* OrderTimeKindName(TOrderTimeKind kind) {
    switch (kind) {
        case TOrderTimeKind::otkTodayBefore: return "TodayBefore";
        case TOrderTimeKind::otkToday: return "Today";
        case TOrderTimeKind::otkNoDefine: break;
    }
    return "NoDefine";
}

const char* OrderTimeKindCaption(TOrderTimeKind kind) {
    switch (kind) {
        case TOrderTimeKind::otkTodayBefore: return "提前";
        case TOrderTimeKind::otkToday: return "当天";
        case TOrderTimeKind::otkNoDefine: break;
    }
    return "无限制";
}

TOrderTimePeriodSetting LoadOrderTimeSettingFromConfigFile(const std::string& file) {
    TIniFile ini(file);
    TOrderTimePeriodSetting s;
    LoadSide(ini, kBegin, s.BeginKind, s.BeginDays, s.BeginTime);
    LoadSide(ini, kEnd, s.EndKind, s.EndDays, s.EndTime);
    return s;
}

void SaveOrderTimeSettingToConfigFile(const TOrderTimePeriodSetting& s, const std::string& file) {
    // With autoSave off, both sides are written and then flushed to the file once by UpdateFile.
    TIniFile ini(file, {.autoSave = false});
    SaveSide(ini, kBegin, s.BeginKind, s.BeginDays, s.BeginTime);
    SaveSide(ini, kEnd, s.EndKind, s.EndDays, s.EndTime);
    ini.UpdateFile();
}

bool ExtractOrderTimeSetting(const TOrderTimePeriodSetting& s, DateTime& begin, DateTime& end) {
    if (s.BeginKind == TOrderTimeKind::otkNoDefine || s.EndKind == TOrderTimeKind::otkNoDefine) return false;
    begin = SideMoment(s.BeginKind, s.BeginDays, s.BeginTime);
    end = SideMoment(s.EndKind, s.EndDays, s.EndTime);
    return true;
}

bool CompareOrderTimeSetting(const TOrderTimePeriodSetting& a, const TOrderTimePeriodSetting& b) {
    if (a.BeginKind != b.BeginKind) return false;
    if (a.BeginKind == TOrderTimeKind::otkNoDefine) return true;
    // Only the time-of-day parts of the stored times are compared, so two values with different
    // date parts but the same time count as equal.
    return a.BeginDays == b.BeginDays && TimeOf(a.BeginTime) == TimeOf(b.BeginTime) && a.EndKind == b.EndKind &&
           a.EndDays == b.EndDays && TimeOf(a.EndTime) == TimeOf(b.EndTime);
}

std::string LoadPrinterNameFromConfigFile(const std::string& file) {
    return TIniFile(file).ReadString(kPrinterSection, "PrinterName", "");
}

void SavePrinterNameToConfigFile(const std::string& name, const std::string& file) {
    TIniFile(file).WriteString(kPrinterSection, "PrinterName", name);
}

TOrderHandlerSettingApply ApplyOrderHandlerSetting(const TOrderHandlerSetting& loaded,
                                                   const TOrderHandlerSetting& chosen, const std::string& file) {
    // An unchanged window is neither checked nor rewritten; a changed one is checked against
    // today's moments before it is saved.
    if (!CompareOrderTimeSetting(loaded.Period, chosen.Period)) {
        DateTime begin, end;
        // The order check applies only when both ends are bounded. With begin one day before at
        // 00:00 and end today at 00:00, begin < end holds and the window is saved.
        if (ExtractOrderTimeSetting(chosen.Period, begin, end) && !(begin < end))
            return TOrderHandlerSettingApply::WindowInvalid;
        SaveOrderTimeSettingToConfigFile(chosen.Period, file);
    }
    if (chosen.PrinterName.empty()) return TOrderHandlerSettingApply::PrinterMissing;
    // The printer key is written only when the name differs from the loaded one.
    if (chosen.PrinterName != loaded.PrinterName) SavePrinterNameToConfigFile(chosen.PrinterName, file);
    return TOrderHandlerSettingApply::Saved;
}

}  // namespace qor
