// One demo ticket of the hall's general face: the layout alone, the layout
// with the picture at 200 dpi, and the whole Print to the spool folder (PNG
// written). The goal for one ticket is under 20 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <stdlib.h>

#include <memory>

#include "ProgramDir.h"
#include "QORTicketFace.h"
#include "SpoolFolder.h"
#include "TicketFaceLayout.h"
#include "TicketFixtures.h"
#include "TicketPainter.h"

using namespace qor::platform;

namespace {

struct DemoTicket {
    testing::TempDir db, spool;
    TClientDataSet faces{"cdsFace"}, ticket{"cdsTicket"};
    DemoTicket() {
        ::setenv(kSpoolDirVariable, spool.Path().c_str(), 1);
        testing::LoadDemoFaces(db, testing::kDemoHallProduct, faces);
        testing::MakeTicket(ticket);
    }
    TClientDataSet& Elements() { return testing::ElementsOf(faces); }
};

DemoTicket& Demo() {
    static DemoTicket* demo = new DemoTicket;
    return *demo;
}

void BM_Ticket_LayOut(benchmark::State& state) {
    DemoTicket& d = Demo();
    for (auto _ : state) {
        const TicketPage page = LayOutTicket(ReadTicketFace(d.faces), ReadTicketElements(d.Elements()), &d.ticket);
        benchmark::DoNotOptimize(page.items.data());
    }
}
BENCHMARK(BM_Ticket_LayOut)->Unit(benchmark::kMicrosecond);

void BM_Ticket_LayOutAndRender200Dpi(benchmark::State& state) {
    DemoTicket& d = Demo();
    for (auto _ : state) {
        const TicketPage page = LayOutTicket(ReadTicketFace(d.faces), ReadTicketElements(d.Elements()), &d.ticket);
        const QImage image = RenderTicket(page);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Ticket_LayOutAndRender200Dpi)->Unit(benchmark::kMillisecond);

// What a clerk waits for per ticket without a printer: update, layout, render, PNG, spool files.
void BM_Ticket_PrintToSpool(benchmark::State& state) {
    DemoTicket& d = Demo();
    TQORTicketFace tf;
    tf.SetFaceSource(&d.faces);
    tf.SetElementSource(&d.Elements());
    tf.SetDataSource(&d.ticket);
    for (auto _ : state) {
        tf.UpdateFace();
        tf.UpdateElements();
        tf.Print();
    }
}
BENCHMARK(BM_Ticket_PrintToSpool)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
