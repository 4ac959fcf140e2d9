#pragma once
// Order handling's operator settings in CONFIGURE.CONF beside the program: the
// default creation-time window of the detailed search and the shipping-list
// printer. Nothing is cached: every reader loads the file afresh.

#include <string>

#include "Clock.h"

namespace qor {

enum class TOrderTimeKind { otkTodayBefore, otkToday, otkNoDefine };

struct TOrderTimePeriodSetting {
    TOrderTimeKind BeginKind = TOrderTimeKind::otkTodayBefore;
    int BeginDays = 1;
    DateTime BeginTime{};  // time of day only
    TOrderTimeKind EndKind = TOrderTimeKind::otkToday;
    int EndDays = 0;
    DateTime EndTime{};
};

struct TOrderHandlerSetting {
    TOrderTimePeriodSetting Period;
    std::string PrinterName;
};

// The file every function below reads when no file is named.
std::string OrderHandlerConfigFile();

// The kind's name in the file, without the "otk" prefix.
const char* OrderTimeKindName(TOrderTimeKind kind);
// The dialog's display name: "提前", "当天", "无限制".
const char* OrderTimeKindCaption(TOrderTimeKind kind);

// Missing keys take their defaults; a kind text that names no kind, or days or
// a time that do not read, take the key's default too.
TOrderTimePeriodSetting LoadOrderTimeSettingFromConfigFile(const std::string& file = OrderHandlerConfigFile());
// Raises Error when the file cannot be written.
void SaveOrderTimeSettingToConfigFile(const TOrderTimePeriodSetting& setting,
                                      const std::string& file = OrderHandlerConfigFile());
// The window for today; false (and begin, end untouched) when either end is
// NoDefine, since an open end bounds nothing.
bool ExtractOrderTimeSetting(const TOrderTimePeriodSetting& setting, DateTime& begin, DateTime& end);
// True when equal.
bool CompareOrderTimeSetting(const TOrderTimePeriodSetting& a, const TOrderTimePeriodSetting& b);

std::string LoadPrinterNameFromConfigFile(const std::string& file = OrderHandlerConfigFile());
void SavePrinterNameToConfigFile(const std::string& name, const std::string& file = OrderHandlerConfigFile());

// What "确定" of the settings dialog ends in.
enum class TOrderHandlerSettingApply { Saved, WindowInvalid, PrinterMissing };

inline constexpr const char* kOrderWindowInvalidMessage =
    "订单创建时间段设置不正确，可能是起始时间大于或等于截止时间引起的！";
inline constexpr const char* kOrderPrinterMissingMessage = "请设置配送单打印机名称！";

// "确定": a changed window is checked and saved first, then the printer is
// required and saved when changed. A refused step leaves what follows it
// unsaved; a window saved before a printer refusal stays saved. Raises Error
// when the file cannot be written.
TOrderHandlerSettingApply ApplyOrderHandlerSetting(const TOrderHandlerSetting& loaded,
                                                   const TOrderHandlerSetting& chosen,
                                                   const std::string& file = OrderHandlerConfigFile());

}  // namespace qor
