#pragma once
// Every screen speaks Chinese: a machine without a font that can draw it
// shows empty boxes, so the program says so at start.

#include <QFontDatabase>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace qor::platform {

inline constexpr const char* kNoChineseFontText =
    "系统中没有可以显示中文的字体，界面文字将无法正常显示。请安装中文字体（例如 fonts-noto-cjk）后重新启动程序。";

using FontWritingSystems = std::function<QList<QFontDatabase::WritingSystem>(const QString& family)>;

// True when one of the families writes Simplified or Traditional Chinese.
bool AnyFontWritesChinese(const QStringList& families, const FontWritingSystems& systemsOf);

// Warns through the dialog service when no installed font can show Chinese
// text (the installed fonts by default); answers whether it warned. Needs
// the application object.
bool WarnWhenNoChineseFont();
bool WarnWhenNoChineseFont(const QStringList& families, const FontWritingSystems& systemsOf);

}  // namespace qor::platform
