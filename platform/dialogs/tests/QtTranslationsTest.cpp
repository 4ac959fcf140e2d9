// Qt's own dialogs in Chinese once the program's start has installed Qt's translations.

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "QtTestApp.h"
#include "QtTranslations.h"

namespace qor::platform {
namespace {

// Builds Qt's own widgets after the translations are installed and compares their texts with the
// Chinese ones.
TEST(QtTranslationsTest, FileDialogsAndTheCalendarSpeakChinese) {
    testing::EnsureApplication();
    // The test stops here if the translation file is missing, because every check below depends on
    // it.
    ASSERT_TRUE(InstallQtChineseTranslations()) << "qtbase_zh_CN.qm is installed with the Qt translations";

    QFileDialog save(nullptr);
    // The non-native dialog is built from Qt widgets, so its labels and buttons come from the
    // installed translations and can be looked up as children.
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(save.windowTitle(), QStringLiteral("另存为"));
    QLabel* lookIn = save.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), QStringLiteral("查找范围："));

    QFileDialog open(nullptr);
    open.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(open.windowTitle(), QStringLiteral("打开"));
    QDialogButtonBox* buttons = open.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    QCalendarWidget calendar;
    // The calendar takes the default locale set by InstallQtChineseTranslations. Month 9 and day
    // 1, Monday in Qt's numbering, show the Chinese names.
    EXPECT_EQ(calendar.locale().monthName(9), QStringLiteral("九月"));
    EXPECT_EQ(calendar.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
}

}  // namespace
}  // namespace qor::platform
