// Renders the seat map offscreen to PNG files, for a look without a screen:
//   seatmap_snapshots [folder]   (default /tmp; files qor-seatmap-*.png)
#include <QApplication>
#include <QImage>
#include <QTest>
#include <cstdio>

#include "QORSeatMapCompositeShow.h"
#include "SeatMapSamples.h"

using namespace qor::platform;
using namespace qor::platform::samples;

namespace {

// Shown at the size, bound and loaded as the sale module does it.
void Show(TQORSeatMapCompositeShow& map, TSeatMapData& data, int width, int height, bool rowNumbers) {
    map.resize(width, height);
    map.show();
    map.SetShowRowNumbers(rowNumbers);
    BindSeatMap(map, data);
    map.ClearData();
    map.UpdateSection();
    map.UpdateSeat();
}

void DragBand(TQORSeatMapCompositeShow& map, QPoint from, QPoint to) {
    QTest::mousePress(&map, Qt::LeftButton, {}, from);
    QTest::mouseMove(&map, (from + to) / 2);
    QTest::mouseRelease(&map, Qt::LeftButton, {}, to);
}

void Click(TQORSeatMapCompositeShow& map, std::int64_t code, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(&map, Qt::LeftButton, mods, map.SeatRect(code).center().toPoint());
}

bool Save(TQORSeatMapCompositeShow& map, const QString& path) {
    QApplication::processEvents();
    const bool ok = map.grab().save(path);
    std::printf("%s %s (%dx%d, %d seats, zoom %.2f px/cell)\n", ok ? "wrote" : "FAILED", qPrintable(path), map.width(),
                map.height(), map.SeatCount(), map.Zoom());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    bool ok = true;

    {  // The small section: some seats selected, two locked for an order, the rest as loaded.
        TSeatMapData data;
        data.Load(SmallSection());
        TQORSeatMapCompositeShow map;
        Show(map, data, 900, 560, true);
        for (std::int64_t code : {121, 122}) Click(map, code);
        map.LockSelectedCells();
        for (std::int64_t code : {111, 112, 133, 222}) Click(map, code);
        map.SetPrompt(QStringLiteral("共计耗时 0.012秒."));
        ok &= Save(map, folder + "/qor-seatmap-small.png");
    }
    {  // The hall as the box office shows it (no row numbers), then with row names, zoomed in.
        TSeatMapData data;
        data.Load(Hall());
        TQORSeatMapCompositeShow map;
        map.SetFilter("STATUS = 'F' and KIND <> 'X' and (KIND = 'N')");
        Show(map, data, 1280, 800, false);
        map.SetPrompt(QStringLiteral("共计耗时 0.046秒."));
        ok &= Save(map, folder + "/qor-seatmap-hall.png");
        map.SetShowRowNumbers(true);
        map.FitToSection();
        const QPoint band0 = map.SeatRect(data.cdsSeat.Lookup("FLOORNO;ROWNO;SEATNO", {1, 6, 14}, "SEATCODE").GetInt())
                                 .center()
                                 .toPoint();
        const QPoint band1 = map.SeatRect(data.cdsSeat.Lookup("FLOORNO;ROWNO;SEATNO", {1, 7, 19}, "SEATCODE").GetInt())
                                 .center()
                                 .toPoint();
        DragBand(map, band0, band1);
        map.ZoomBy(2.2, QPointF(map.SeatRect(data.cdsSeat.Lookup("FLOORNO;ROWNO;SEATNO", {1, 4, 1}, "SEATCODE").GetInt())
                                    .center()));
        ok &= Save(map, folder + "/qor-seatmap-hall-zoom.png");
    }
    {  // The arena at the fitted zoom.
        TSeatMapData data;
        data.Load(Arena());
        TQORSeatMapCompositeShow map;
        Show(map, data, 1280, 800, false);
        map.SetPrompt(QStringLiteral("共计耗时 0.083秒."));
        // A few rows of the field selected with the rubber band.
        const QPoint from = map.rect().center() + QPoint(-40, -100);
        DragBand(map, from, from + QPoint(60, 25));
        ok &= Save(map, folder + "/qor-seatmap-arena.png");
    }
    return ok ? 0 : 1;
}
