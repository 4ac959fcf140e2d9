// The second till of the race road: a clerk of another sale point in a
// process of its own (a process holds one box office and one server
// connection), on the same program folder and database as the road test.
//
//   road_clerk <program folder> <user> <product> <seats>
//
// Logs the user in through the kernel, opens 售票 from the main window,
// chooses the performance's stalls, clicks free seats and writes
// "picked <seat>,<seat>" to stdout. Then waits for "sell" on stdin, presses
// 售票 and writes what came of it: "order-form" when the pay dialog opened
// (it is closed at once, releasing the seats), one "dialog <kind>|<text>"
// line per message shown, "order <code>" for the order the module holds,
// "seat <code> <status>" for each seat as the refreshed map shows it, and
// "end".

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include "DemoLogin.h"
#include "KernelScreens.h"
#include "ProgramDir.h"
#include "ProgramServer.h"
#include "QORClientKernel.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "RoadCartSteps.h"
#include "SaleFormSteps.h"
#include "UIKernelMain.h"
#include "UITicketOfficeOrderShow.h"
#include "UITicketOfficeShow.h"

namespace {

using namespace qor;

int Run(const std::string& folder, const std::string& user, const std::string& product, int count) {
    auto dialogs = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped(dialogs);
    SetProgramDirForTesting(folder);
    platform::TQORClientKernel kernel;
    kernel.SetProgramFolder(folder);
    kernel.SetKernelServer(platform::testing::ProgramServer::KernelServer());
    kernel.SetDialogRunner(platform::testing::DemoLogin(user));
    if (!kernel.Initialize()) {
        std::cout << "no-login" << std::endl;
        return 2;
    }
    const auto& screens = platform::KernelScreens();
    const auto entry = std::find_if(screens.begin(), screens.end(),
                                    [](const platform::TScreenEntry& e) { return e.caption == "售票"; });
    kernel.MainWindow()->ScreenActions()[int(entry - screens.begin())]->trigger();
    auto* box = qobject_cast<TUITicketOfficeShow*>(kernel.MainWindow()->WorkArea()->currentWidget());
    if (!box) {
        std::cout << "no-box-office" << std::endl;
        return 2;
    }
    qor::testing::ScriptedScreens scripted;
    qor::testing::ScriptBoxOffice(*box, scripted, product);
    if (!box->Module().SectionLoaded()) {
        std::cout << "no-section" << std::endl;
        return 2;
    }
    const std::vector<std::int64_t> seats = qor::testing::PickFreeSeats(*box, count);
    std::string picked;
    for (std::int64_t seat : seats) picked += (picked.empty() ? "" : ",") + std::to_string(seat);
    std::cout << "picked " << picked << std::endl;

    std::string line;
    if (!std::getline(std::cin, line) || line != "sell") return 2;
    dialogs->Clear();
    scripted.onOrderForm = [&](const TCDTicketOfficeShow& m) { box->Screens().ShowSaleOrderForm(m); };
    QTimer::singleShot(0, [] {
        if (!UITicketOfficeOrderShow) return;
        std::cout << "order-form" << std::endl;
        UITicketOfficeOrderShow->btnReleaseSeat->click();
    });
    box->UpdateActions();
    box->actSale()->trigger();
    QApplication::processEvents();
    for (const auto& r : dialogs->Records())
        std::cout << "dialog " << platform::DialogKindName(r.kind) << "|" << r.text << std::endl;
    std::cout << "order " << box->Module().OrderCode() << std::endl;
    for (std::int64_t seat : seats) std::cout << "seat " << seat << " " << qor::testing::MapSeatStatus(*box, seat) << std::endl;
    std::cout << "end" << std::endl;
    kernel.Finalize();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: road_clerk <program folder> <user> <product> <seats>\n";
        return 2;
    }
    qor::platform::testing::EnsureApplication();
    return Run(argv[1], argv[2], argv[3], std::atoi(argv[4]));
}
