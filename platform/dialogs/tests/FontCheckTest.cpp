/*
 * Tests WarnWhenNoChineseFont. A table of made-up font sets is passed as family names plus a
 * lookup of each family's writing systems. A warning must appear only when no family writes
 * Simplified or Traditional Chinese, and the warning must be a single Warning box. A second test
 * runs the check against the fonts that are really installed.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <memory>

#include "FontCheck.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"

using namespace qor::platform;

namespace {

using WS = QFontDatabase::WritingSystem;

TEST(FontCheckTest, WarnsOnlyWhenNoFamilyWritesChinese) {
    const struct {
        const char* name;
        QMap<QString, QList<WS>> fonts;
        bool warns;
    } cases[] = {
        {"no fonts at all", {}, true},
        {"Latin and Cyrillic only", {{"Sans", {WS::Latin, WS::Cyrillic}}, {"Mono", {WS::Latin}}}, true},
        {"Japanese and Korean only", {{"JP", {WS::Japanese}}, {"KR", {WS::Korean}}}, true},
        {"one Simplified Chinese family among others", {{"Sans", {WS::Latin}}, {"CJK", {WS::Latin, WS::SimplifiedChinese}}}, false},
        {"Traditional Chinese", {{"TC", {WS::TraditionalChinese}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own recorder and scope, so boxes from one case cannot show up in the
        // next.
        const auto dialogs = std::make_shared<RecordingDialogService>();
        const ScopedDialogService scoped(dialogs);
        // The family list and the writing-system lookup both come from the case's map. A family
        // missing from the map gets an empty list.
        const bool warned = WarnWhenNoChineseFont(c.fonts.keys(), [&](const QString& f) { return c.fonts.value(f); });
        EXPECT_EQ(warned, c.warns);
        if (c.warns)
            EXPECT_EQ(dialogs->Records(), (std::vector<DialogRecord>{{DialogKind::Warning, kNoChineseFontText, kCaptionWarning}}));
        else
            EXPECT_TRUE(dialogs->Empty());
    }
}

// The build machine installs a CJK font with the other dependencies.
TEST(FontCheckTest, TheInstalledFontsShowChinese) {
    // The overload without arguments reads the real font database, which needs the application
    // object to exist.
    qor::platform::testing::EnsureApplication();
    const auto dialogs = std::make_shared<RecordingDialogService>();
    const ScopedDialogService scoped(dialogs);
    EXPECT_FALSE(WarnWhenNoChineseFont());
    EXPECT_TRUE(dialogs->Empty());
}

}  // namespace
