/*
 * Decides whether any font family writes Simplified or Traditional Chinese and, when none does,
 * shows the warning through the dialog service.
 */
#include "FontCheck.h"

#include "QORDialog.h"

namespace qor::platform {

// Stops at the first family that writes either; an empty list gives false.
bool AnyFontWritesChinese(const QStringList& families, const FontWritingSystems& systemsOf) {
    for (const QString& family : families) {
        const QList<QFontDatabase::WritingSystem> systems = systemsOf(family);
        if (systems.contains(QFontDatabase::SimplifiedChinese) || systems.contains(QFontDatabase::TraditionalChinese))
            return true;
    }
    return false;
}

bool WarnWhenNoChineseFont(const QStringList& families, const FontWritingSystems& systemsOf) {
    if (AnyFontWritesChinese(families, systemsOf)) return false;
    ShowWarningMessage(kNoChineseFontText, kCaptionWarning);
    return true;
}

// Feeds the overload the installed families and Qt's writing systems for each.
bool WarnWhenNoChineseFont() {
    return WarnWhenNoChineseFont(QFontDatabase::families(),
                                 [](const QString& family) { return QFontDatabase::writingSystems(family); });
}

}  // namespace qor::platform
