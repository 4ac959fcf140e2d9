#pragma once
// The clerk's pastes and keys past a line edit's limit, as the order forms'
// tests take them: a paste (Ctrl+V) one past the limit is told at once and
// leaves the edit as it was, one at the limit is taken whole, and a key past
// it is told too.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include <functional>
#include <vector>

#include "RecordingDialogService.h"

namespace qor::testing {

struct TLimitedEdit {
    QLineEdit* edit;
    int limit;
    const char* told;  // the whole message, e.g. "备注最多128个字，现有129个字"
    // What the edit's field holds, which follows the edit at each step; none when unset.
    std::function<QString()> stored = {};
};

inline void PasteAndTypePastTheLimit(platform::RecordingDialogService& dialogs, const TLimitedEdit& c) {
    SCOPED_TRACE(c.told);
    const auto repeated = [](int count) { return QStringLiteral("字").repeated(count); };
    const auto followed = [&] {
        if (c.stored) {
            EXPECT_EQ(c.stored(), c.edit->text());
        }
    };
    c.edit->setFocus();
    for (int length : {c.limit + 1, c.limit}) {
        dialogs.Clear();
        const QString before = c.edit->text();
        QApplication::clipboard()->setText(repeated(length));
        c.edit->selectAll();
        QTest::keyClick(c.edit, Qt::Key_V, Qt::ControlModifier);
        if (length > c.limit) {
            EXPECT_EQ(dialogs.Records(),
                      (std::vector<platform::DialogRecord>{{platform::DialogKind::Prompt, c.told, "提示信息"}}));
            EXPECT_EQ(c.edit->text(), before);
        } else {
            EXPECT_TRUE(dialogs.Empty()) << dialogs.Last().text;
            EXPECT_EQ(c.edit->text(), repeated(length));
        }
        followed();
    }
    dialogs.Clear();
    c.edit->end(false);
    QTest::keyClicks(c.edit, "x");
    EXPECT_EQ(dialogs.Records(),
              (std::vector<platform::DialogRecord>{{platform::DialogKind::Prompt, c.told, "提示信息"}}));
    EXPECT_EQ(c.edit->text(), repeated(c.limit));
    followed();
    dialogs.Clear();
}

}  // namespace qor::testing
