// Renders the 演出管理 screen offscreen on the demo theatre to PNG files:
// the ticket centre's whole list, and a sale point's list with the control
// centre hidden.

#include <QApplication>
#include <QToolButton>

#include <cstdio>
#include <string>

#include "ProductTestSupport.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "UIProductShow.h"

int main(int argc, char** argv) {
    qor::platform::testing::EnsureApplication();
    const std::string folder = argc > 1 ? argv[1] : ".";
    qor::testing::ProductDemo demo;
    qor::platform::ScopedDialogService dialogs(std::make_shared<qor::platform::RecordingDialogService>());
    struct Shot {
        const char* user;
        bool controlCentre;
        const char* file;
    };
    for (const Shot& shot : {Shot{"lina", true, "product_show.png"}, Shot{"zhangw", false, "product_show_g.png"}}) {
        qor::TUIProductShow form;
        form.SnapIn().SetContext(demo.ContextOf(shot.user));
        form.show();
        QApplication::processEvents();
        // The screen maximises itself; the picture is of a 1366 x 768 screen.
        form.showNormal();
        form.resize(1366, 768);
        QApplication::processEvents();
        if (!shot.controlCentre) form.tbnCtlCenter()->click();
        QApplication::processEvents();
        const std::string path = folder + "/" + shot.file;
        if (!qor::platform::testing::WithTitleBar(form).save(QString::fromStdString(path))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
