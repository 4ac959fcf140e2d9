// Renders the box office's main form on the demo theatre to PNG files, one
// per operator and performance: /tmp/qor-boxoffice-<product>-<user>.png, the
// package-policy and child-policy windows beside the map where the
// performance has them; and the section-picture window over the demo's hall
// plan, from the plain file (stalls) and from the enciphered one (balcony):
// /tmp/qor-boxoffice-sectionpic-plain.png, -enciphered.png, and the main
// form with the window open: /tmp/qor-boxoffice-sectionpic-form.png.

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdio>
#include <exception>

#include <QAction>

#include "BoxOfficeTestSupport.h"
#include "ProgramDir.h"
#include "QORSeatMapCompositeShow.h"
#include "ScriptedScreens.h"
#include "UITicketOfficeSectionPIC.h"
#include "UITicketOfficeShow.h"

namespace {

struct Shot {
    const char* user;
    const char* product;
    const char* section;
    const char* placeGroup;  // the venue's group
    const char* ownerGroup;  // the creating group
    const char* name;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        qor::testing::DemoServer demo;
        qor::testing::TempDir program;
        qor::SetProgramDirForTesting(program.Path());
        qor::testing::CopyDemoImages(program.Path());
        const Shot shots[] = {
            {"wangjg", "P0000001", "H1", "DF001", "DF001", "东方大剧院歌剧厅 - 歌剧《茶花女》"},
            {"zhangw", "P0000001", "H1", "DF001", "DF001", "东方大剧院歌剧厅 - 歌剧《茶花女》"},
            {"liuy", "P0000001", "H1", "DF001", "DF001", "东方大剧院歌剧厅 - 歌剧《茶花女》"},
            {"lina", "P0000009", "A1", "DF001", "TC001", "东方体育馆 - 2024巡回演唱会·杭州站"},
            {"wangjg", "P0000009", "A1", "DF001", "TC001", "东方体育馆 - 2024巡回演唱会·杭州站"},
            {"zhangw", "P0000009", "A1", "DF001", "TC001", "东方体育馆 - 2024巡回演唱会·杭州站"},
        };
        bool sectionShot = false;
        for (const Shot& shot : shots) {
            auto* form = new qor::TUITicketOfficeShow;
            form->setAttribute(Qt::WA_DeleteOnClose, false);
            qor::testing::ScriptedScreens screens;
            screens.form = &form->Screens();
            form->Module().SetScreens(&screens);
            qor::TProductChoice choice;
            choice.ProductCode = shot.product;
            choice.FullProductName = shot.name;
            choice.PlaceGroupCode = shot.placeGroup;
            choice.OwnerGroupCode = shot.ownerGroup;
            choice.Rights = qor::TProductRights::All();
            screens.choices.push_back(choice);
            screens.sections.push_back(shot.section);
            screens.backPic = std::string(shot.section) == "H1" ? "hall_plan.png" : "";
            form->SnapIn().SetContext(demo.ContextOf(shot.user));
            form->resize(1600, 1000);
            form->show();
            QApplication::processEvents();
            form->setWindowState(Qt::WindowNoState);
            form->resize(1600, 1000);
            QApplication::processEvents();
            form->SeatMap()->FitToSection();
            const std::string file = std::string("/tmp/qor-boxoffice-") + shot.product + "-" + shot.user + ".png";
            form->grab().save(QString::fromStdString(file));
            std::printf("%s  filter: %s  offered seats: %d of %d\n", file.c_str(), form->SeatMap()->Filter().c_str(),
                        [&] {
                            int n = 0;
                            auto& seats = form->Module().cdsSeat;
                            for (seats.First(); !seats.Eof(); seats.Next())
                                n += form->SeatMap()->IsSeatOffered(seats.FieldByName("SEATCODE").AsLargeInt());
                            return n;
                        }(),
                        form->SeatMap()->SeatCount());
            if (!sectionShot) {
                sectionShot = true;
                qor::TUITicketOfficeSectionPIC* pic = form->UITicketOfficeSectionPIC();
                form->actShowSectionPIC()->trigger();
                QApplication::processEvents();
                pic->grab().save("/tmp/qor-boxoffice-sectionpic-plain.png");
                form->grab().save("/tmp/qor-boxoffice-sectionpic-form.png");
                std::printf("/tmp/qor-boxoffice-sectionpic-plain.png  %dx%d  shown: %d\n", pic->width(), pic->height(),
                            form->Module().SectionPictureShown());
                form->Module().SetShowMapPicture("Y");
                screens.backPic = "hall_plan.pic";
                screens.sections.push_back("H2");
                form->actSelectSection()->trigger();
                QApplication::processEvents();
                pic->grab().save("/tmp/qor-boxoffice-sectionpic-enciphered.png");
                std::printf("/tmp/qor-boxoffice-sectionpic-enciphered.png  shown: %d\n",
                            form->Module().SectionPictureShown());
            }
            delete form;
        }
    } catch (const std::exception& e) {
        qor::SetProgramDirForTesting("");
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    qor::SetProgramDirForTesting("");
    return 0;
}
