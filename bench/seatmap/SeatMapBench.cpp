// The seat map over the 20,000-seat arena against a plain graphics scene with
// one rectangle item per seat: building, a full repaint at the fitted zoom,
// and finding the seat under a point. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "BenchRatios.h"
#include "QORSeatMapCompositeShow.h"
#include "SeatMapSamples.h"

using namespace qor::platform;
using namespace qor::platform::samples;

namespace {

constexpr int kWidth = 1280, kHeight = 800;

TSeatMapData& Arena() {
    static TSeatMapData* data = [] {
        auto* d = new TSeatMapData;
        d->Load(samples::Arena());
        return d;
    }();
    return *data;
}

std::unique_ptr<TQORSeatMapCompositeShow> FittedMap() {
    auto map = std::make_unique<TQORSeatMapCompositeShow>();
    map->resize(kWidth, kHeight);
    BindSeatMap(*map, Arena());
    map->SetShowRowNumbers(false);
    map->UpdateSection();
    map->UpdateSeat();
    map->FitToSection();
    return map;
}

// Points spread over the map, most of them on seats.
std::vector<QPoint> Probes() {
    std::vector<QPoint> points;
    for (int i = 0; i < 1024; ++i) points.emplace_back(37 + (i * 389) % (kWidth - 74), 60 + (i * 211) % (kHeight - 120));
    return points;
}

void BM_SeatMap_UpdateSectionAndSeat(benchmark::State& state) {
    TQORSeatMapCompositeShow map;
    map.resize(kWidth, kHeight);
    BindSeatMap(map, Arena());
    for (auto _ : state) {
        map.ClearData();
        map.UpdateSection();
        map.UpdateSeat();
        benchmark::DoNotOptimize(map.SeatCount());
    }
    state.counters["seats"] = map.SeatCount();
}
BENCHMARK(BM_SeatMap_UpdateSectionAndSeat)->Unit(benchmark::kMillisecond);

// A full repaint into an image; zoom 1 is the fitted view, 5 a block or two.
void BM_SeatMap_Repaint(benchmark::State& state, double zoom) {
    const auto map = FittedMap();
    map->ZoomBy(zoom, QPointF(kWidth / 2.0, kHeight / 2.0));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        map->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["px_per_cell"] = map->Zoom();
}
BENCHMARK_CAPTURE(BM_SeatMap_Repaint, Fitted, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SeatMap_Repaint, Zoomed, 5.0)->Unit(benchmark::kMillisecond);

void BM_SeatMap_Pick(benchmark::State& state) {
    const auto map = FittedMap();
    const std::vector<QPoint> probes = Probes();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const std::int64_t code = map->SeatCodeAt(probes[i++ & 1023]);
        hits += code >= 0;
        benchmark::DoNotOptimize(code);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SeatMap_Pick)->Unit(benchmark::kMicrosecond);

// The baseline: one QGraphicsRectItem per seat, filled by level, held and
// sold seats grey, hidden seats left out; the same rows read the same way.
std::unique_ptr<QGraphicsScene> BuildScene() {
    auto scene = std::make_unique<QGraphicsScene>();
    TClientDataSet& ds = Arena().cdsSeat;
    TField& x = ds.FieldByName("X");
    TField& y = ds.FieldByName("Y");
    TField& level = ds.FieldByName("PRICELEVEL");
    TField& status = ds.FieldByName("STATUS");
    TField& kind = ds.FieldByName("KIND");
    std::map<std::string, QBrush> brushes;
    int hue = 0;
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        if (ds.ValueAt(r, kind).GetString() == "X") continue;
        const std::string st = ds.ValueAt(r, status).GetString();
        const std::string key = st == "F" ? ds.ValueAt(r, level).GetString() : st;
        auto it = brushes.find(key);
        if (it == brushes.end()) it = brushes.emplace(key, QBrush(QColor::fromHsv((hue++ * 37) % 360, 200, 220))).first;
        auto* item = new QGraphicsRectItem(static_cast<double>(ds.ValueAt(r, x).GetInt()) + 0.07,
                                           static_cast<double>(ds.ValueAt(r, y).GetInt()) + 0.07, 0.86, 0.86);
        item->setPen(Qt::NoPen);
        item->setBrush(it->second);
        item->setData(0, static_cast<qlonglong>(ds.ValueAt(r, ds.FieldByName("SEATCODE")).GetInt()));
        scene->addItem(item);
    }
    return scene;
}

void BM_Scene_Build(benchmark::State& state) {
    for (auto _ : state) {
        auto scene = BuildScene();
        benchmark::DoNotOptimize(scene->items().size());
        scene->itemAt(QPointF(100, 50), QTransform());  // the index is built on first use
    }
}
BENCHMARK(BM_Scene_Build)->Unit(benchmark::kMillisecond);

struct FittedView {
    std::unique_ptr<QGraphicsScene> scene = BuildScene();
    QGraphicsView view;
    FittedView() {
        view.setScene(scene.get());
        view.resize(kWidth, kHeight);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.fitInView(scene->itemsBoundingRect(), Qt::KeepAspectRatio);
    }
};

void BM_Scene_RepaintFitted(benchmark::State& state) {
    FittedView f;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        static_cast<QWidget&>(f.view).render(&image);  // the widget, as for the seat map
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Scene_RepaintFitted)->Unit(benchmark::kMillisecond);

void BM_Scene_ItemAt(benchmark::State& state) {
    FittedView f;
    const std::vector<QPoint> probes = Probes();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        QGraphicsItem* item = f.view.itemAt(probes[i++ & 1023]);
        hits += item != nullptr;
        benchmark::DoNotOptimize(item);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Scene_ItemAt)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Every repetition is kept; each ratio is how many times faster the seat map is.
    return qor::bench::RunWithRatios(
        argc, argv,
        {{"building the seats", "BM_SeatMap_UpdateSectionAndSeat", "BM_Scene_Build", true},
         {"a fitted repaint", "BM_SeatMap_Repaint/Fitted", "BM_Scene_RepaintFitted", true},
         {"the seat under the pointer", "BM_SeatMap_Pick", "BM_Scene_ItemAt", true}});
}
