// Renders the card-swipe dialog offscreen after a read of a demo card:
//   membercard_snapshots [file]   (default /tmp/qor-swipecard.png)
#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <sstream>

#include "CardImageTool.h"
#include "ProgramDir.h"
#include "QtTestApp.h"
#include "TestFiles.h"
#include "swipecard.h"

using namespace qor;

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/qor-swipecard.png");

    // The demo card set with a key of its own, member 1001's card on the reader.
    platform::testing::TempDir folder;
    std::ostringstream out, err;
    if (platform::RunCardImageTool({"demo", "--folder", folder.Path()}, out, err) != 0) {
        std::fprintf(stderr, "%s", err.str().c_str());
        return 1;
    }
    SetProgramDirForTesting(folder.Path());

    auto* dialog = new Tswpcard;
    swpcard = dialog;
    dialog->show();
    dialog->Button3Click();
    dialog->Edit1->setText(QStringLiteral("135790"));
    QApplication::processEvents();
    const bool ok = dialog->CardNo == "80000001" && platform::testing::WithTitleBar(*dialog).save(file);
    std::printf("%s %s (%dx%d), card %s\n", ok ? "wrote" : "FAILED", qPrintable(file), dialog->width(),
                dialog->height(), dialog->CardNo.c_str());
    delete dialog;
    swpcard = nullptr;
    return ok ? 0 : 1;
}
