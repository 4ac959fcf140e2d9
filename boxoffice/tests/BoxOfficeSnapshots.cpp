// Renders the performance search on the demo theatre offscreen to PNG files:
//   boxoffice_snapshots [folder]   (default /tmp)
#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <cstdio>

#include "BoxOfficeTestSupport.h"
#include "ProgramDir.h"
#include "QtTestApp.h"
#include "UIProductInfoShow.h"
#include "UITicketOfficeSearchShow.h"

using namespace qor;

namespace {

// The offscreen platform draws no window frame: put the title above the grab.
bool Save(QWidget& w, const QString& path) {
    // Pending events are flushed first so layout and painting are finished before the grab; each
    // result is printed as written or FAILED with the widget's size.
    QApplication::processEvents();
    const QImage image = qor::platform::testing::WithTitleBar(w);
    const bool ok = image.save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), w.width(), w.height());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // A platform already set in the environment is kept. This must run before QApplication is
    // constructed, because the platform is chosen there.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    // The settings folder lives until main returns, and the program directory points at it before
    // any form is created.
    testing::TempDir settings;  // no settings files: the defaults
    SetProgramDirForTesting(settings.Path());
    testing::DemoServer demo;

    TUITicketOfficeSearchShow& form = TicketOfficeSearchShow();
    form.SnapIn().SetContext(demo.ContextOf("zhangw"));
    form.SetActionName("售票和预定");
    form.show();
    QApplication::processEvents();
    QTableView* grid = form.ProductGrid();
    // The row at index 1, the second row, is made current and selected whole, clearing any other
    // selection, so the snapshot shows a highlighted row.
    grid->selectionModel()->setCurrentIndex(grid->model()->index(1, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    bool ok = Save(form, folder + "/qor-search.png");

    // A do-nothing opener means showing the panel opens no link.
    TUIProductInfoShow::SetUrlOpener([](const QUrl&) {});
    TUIProductInfoShow info({"歌剧《茶花女》", "<h2>歌剧《茶花女》</h2><p>威尔第三幕歌剧，意大利语演唱，中文字幕。</p>",
                             "www.orient-theatre.invalid/en/traviata"});
    info.resize(900, 500);
    info.show();
    // Using &= keeps an earlier failure, so the exit code is 1 if either image failed to save.
    ok &= Save(info, folder + "/qor-productinfo.png");
    FreeTicketOfficeSearchShow();
    return ok ? 0 : 1;
}
