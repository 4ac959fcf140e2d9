// Renders the box office's main form on the demo theatre to PNG files, one
// per operator and performance: /tmp/qor-boxoffice-<product>-<user>.png, the
// package-policy and child-policy windows beside the map where the
// performance has them; and the section-picture window over the demo's hall
// plan, from the plain file (stalls) and from the enciphered one (balcony):
// /tmp/qor-boxoffice-sectionpic-plain.png, -enciphered.png, and the main
// form with the window open: /tmp/qor-boxoffice-sectionpic-form.png.

#include <QApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QPixmap>
#include <QPushButton>
#include <QDialog>

#include <cstdio>
#include <exception>

#include <QAction>

#include <functional>
#include "BatchSaleFormRunner.h"
#include "BoxOfficeTestSupport.h"
#include "DemoChoices.h"
#include "QtTestApp.h"
#include "ProgramDir.h"
#include "QORSeatMapCompositeShow.h"
#include "ScriptedScreens.h"
#include "UITicketOfficeBatchShow.h"
#include "UITicketOfficeOrderShow.h"
#include "TicketOfficeShowImpl.h"
#include "UITicketOfficeSectionPIC.h"
#include "UITicketOfficeShoppingCardShow.h"
#include "UITicketOfficeBatchOrderShow.h"
#include "UITicketOfficeShow.h"

namespace {

// One screenshot run: the operator, the product and section the scripted choice picks, the venue
// and creating group codes, and the full name shown for the performance.
struct Shot {
    const char* user;
    const char* product;
    const char* section;
    const char* placeGroup;  // the venue's group
    const char* ownerGroup;  // the creating group
    const char* name;
};

// A dialog over the main form on a 1366 x 768 till, two top-price seats
// sold with the member system on: `open` runs the dialog on the new order,
// `shoot` works in it while it is open and names the dialog to draw.
void DialogOnTheTill(qor::testing::DemoServer& demo,
                     const std::function<void(qor::TUITicketOfficeShow&, const std::string& context)>& open,
                     const std::function<QWidget*()>& shoot, const char* path) {
    auto* form = new qor::TUITicketOfficeShow;
    // Without this Qt would delete the form when it closes. The explicit delete at the end is the
    // only one.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    qor::testing::ScriptedScreens screens;
    screens.form = &form->Screens();
    const std::string context = demo.ContextOf("zhangw");
    // When the main form asks for the order form, the scripted screen runs `open` on this form
    // with the operator's context.
    screens.onOrderForm = [form, &open, context](const qor::TCDTicketOfficeShow&) { open(*form, context); };
    form->Module().SetScreens(&screens);
    qor::TProductChoice choice = qor::testing::HallChoice("P0000001");
    // The choice turns the member system on, so the dialog has member search to work with.
    choice.MemberSysEnabled = "Y";
    choice.ConnectJexByDB = "Y";
    screens.choices.push_back(choice);
    screens.sections.push_back("H1");
    form->SnapIn().SetContext(context);
    // Showing the form opens the (scripted) search, as on the till.
    form->setGeometry(0, 0, 1366, 768);
    form->show();
    QApplication::processEvents();
    // Showing can change the window state. The state is cleared and the till size applied again,
    // so grab() yields a 1366 x 768 picture.
    form->setWindowState(Qt::WindowNoState);
    form->setGeometry(0, 0, 1366, 768);
    QApplication::processEvents();
    int picked = 0;
    auto& seats = form->Module().cdsSeat;
    // Walks cdsSeat from the top and picks the first two seats that are free, of kind N and at
    // level A. It stops after two, or at the end of the set if fewer match.
    for (seats.First(); !seats.Eof() && picked < 2; seats.Next())
        if (seats.FieldByName("STATUS").AsString() == "F" && seats.FieldByName("KIND").AsString() == "N" &&
            seats.FieldByName("PRICELEVEL").AsString() == "A") {
            const QRectF r = form->SeatMap()->SeatRect(seats.FieldByName("SEATCODE").AsLargeInt());
            // Press and release at the seat's centre make a full click on the seat map. The global
            // position comes from mapToGlobal, as a real click would have it.
            QMouseEvent press(QEvent::MouseButtonPress, r.center(), form->SeatMap()->mapToGlobal(r.center()),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, r.center(), form->SeatMap()->mapToGlobal(r.center()),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(form->SeatMap(), &press);
            QApplication::sendEvent(form->SeatMap(), &release);
            ++picked;
        }
    // Refreshes the actions so actSale sees the two selected seats before it is triggered.
    form->UpdateActions();
    // The zero timer runs once an event loop turns, which the dialog's own loop provides while
    // actSale is still inside trigger(). If shoot returns null, no picture is written.
    QTimer::singleShot(0, [form, &shoot, path] {
        QWidget* d = shoot();
        if (!d) return;
        QApplication::processEvents();
        QImage till(1366, 768, QImage::Format_RGB32);
        QPainter p(&till);
        p.drawPixmap(0, 0, form->grab());
        // The form's top left becomes the origin of the picture. The extra 30 pixels upward leave
        // room for the title bar that WithTitleBar draws above the dialog; the batch form's
        // centring uses the same height.
        const QPoint at = d->geometry().topLeft() - form->geometry().topLeft() - QPoint(0, 30);
        p.drawImage(at, qor::platform::testing::WithTitleBar(*d));
        p.end();
        till.save(path);
        std::printf("%s  dialog %dx%d at %d,%d\n", path, d->width(), d->height(), d->x(), d->y());
        // Rejecting the dialog ends its loop, so trigger() returns and the form can be deleted.
        static_cast<QDialog*>(d)->reject();
    });
    form->actSale()->trigger();
    delete form;
}

// The sale dialog with the demo member found by card:
// /tmp/qor-boxoffice-saledialog-1366x768.png.
void SaleDialogOnTheTill(qor::testing::DemoServer& demo) {
    DialogOnTheTill(
        demo, [](qor::TUITicketOfficeShow& form, const std::string&) { form.Screens().ShowSaleOrderForm(form.Module()); },
        []() -> QWidget* {
            // The global dialog pointer is null unless the sale dialog is up; returning null skips
            // the picture.
            qor::TUITicketOfficeOrderShow* d = qor::UITicketOfficeOrderShow;
            if (!d) return nullptr;
            // Auto tick is turned off before searching for member card 80000001 on the second tab.
            d->SetAutoTick(false);
            d->tabClient->setCurrentIndex(1);
            d->etSearchCondition->setText(QStringLiteral("80000001"));
            d->UpdateActions();
            d->actSearchMember->trigger();
            return d;
        },
        "/tmp/qor-boxoffice-saledialog-1366x768.png");
}

// The batch sale form of a cart order with the demo member found by card:
// /tmp/qor-boxoffice-batchform-1366x768.png.
void BatchFormOnTheTill(qor::testing::DemoServer& demo) {
    DialogOnTheTill(
        demo,
        [](qor::TUITicketOfficeShow& form, const std::string& context) {
            qor::RunBatchSaleForm(&form, context, form.Module());
        },
        []() -> QWidget* {
            qor::TUITicketOfficeBatchShow* d = qor::UITicketOfficeBatchShow;
            if (!d) return nullptr;
            // The form centres on the screen, which is larger here than the till it stands for.
            const QWidget* till = d->parentWidget()->window();
            // Centres the form on a 1366 x 768 till under a 30-pixel title bar. For an 800 x 600
            // form: x = till x + (1366 - 800) / 2 = till x + 283, y = till y + 30 + (768 - 30 -
            // 600) / 2 = till y + 99.
            d->move(till->x() + (1366 - d->width()) / 2, till->y() + 30 + (768 - 30 - d->height()) / 2);
            d->etSearchCondition->setText(QStringLiteral("80000001"));
            d->actSearch->trigger();
            return d;
        },
        "/tmp/qor-boxoffice-batchform-1366x768.png");
}

// The main form on the till with a cart of two orders (3 and 2 seats of the
// top price), the cart form on top of it with a cash line:
// /tmp/qor-boxoffice-cart-1366x768.png, and the cart form alone:
// /tmp/qor-boxoffice-cart-form.png; the edit dialog on the second order with a
// free discount of 85: /tmp/qor-boxoffice-cart-edit.png.
void CartOnTheTill(qor::testing::DemoServer& demo) {
    auto* form = new qor::TUITicketOfficeShow;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    qor::testing::ScriptedScreens screens;
    screens.form = &form->Screens();
    // In place of the batch sale form: the order priced at the level's face price.
    screens.onBatchForm = [](qor::TCDTicketOfficeShow& m) {
        // Reads the order through the global business object, which the main form has set up by
        // this point.
        qor::TQORClientDataSet& order = qor::TicketOfficeShowImpl->OrderData();
        const auto seats = order.FieldByName("SEATCOUNT").AsInteger();
        order.Edit();
        order.FieldByName("RECEIVABLES").SetAsFloat(1280.0 * static_cast<double>(seats));
        order.FieldByName("SALECLASSCODE").SetAsString("SC01");
        order.Post();
        auto& levels = order.FieldByName("qryDiscount").NestedDataSet();
        levels.Append();
        levels.FieldByName("NODECODE").SetAsString(order.FieldByName("NODECODE").AsString());
        // The discount row's order code is the first eight characters of the module's order code.
        levels.FieldByName("ORDERCODE").SetAsString(m.OrderCode().substr(0, 8));
        levels.FieldByName("PRICELEVEL").SetAsString("A");
        levels.FieldByName("SEATAMOUNT").SetAsInteger(seats);
        levels.FieldByName("PRICE").SetAsFloat(1280);
        levels.FieldByName("TICKETPRICE").SetAsFloat(1280);
        levels.FieldByName("TOTALPRICE").SetAsFloat(1280.0 * static_cast<double>(seats));
        levels.Post();
        // The cart is shown only if AddToOrderList accepts the order.
        if (m.AddToOrderList(order.Data(), QStringLiteral("无折扣").toStdString())) m.ShowCartAfterAdd();
    };
    form->Module().SetScreens(&screens);
    screens.choices.push_back(qor::testing::HallChoice("P0000001"));
    screens.sections.push_back("H1");
    form->SnapIn().SetContext(demo.ContextOf("zhangw"));
    form->setGeometry(0, 0, 1366, 768);
    form->show();
    QApplication::processEvents();
    form->setWindowState(Qt::WindowNoState);
    form->setGeometry(0, 0, 1366, 768);
    QApplication::processEvents();
    // Two rounds, of 3 seats and then 2. Each round picks the first free level-A seats of kind N
    // at that moment and sends them to the cart through actBatch.
    for (int count : {3, 2}) {
        int picked = 0;
        auto& seats = form->Module().cdsSeat;
        std::vector<std::int64_t> codes;
        // The codes are gathered before any click, so the walk over cdsSeat ends before the clicks
        // act on the seat map.
        for (seats.First(); !seats.Eof() && picked < count; seats.Next())
            if (seats.FieldByName("STATUS").AsString() == "F" && seats.FieldByName("KIND").AsString() == "N" &&
                seats.FieldByName("PRICELEVEL").AsString() == "A") {
                codes.push_back(seats.FieldByName("SEATCODE").AsLargeInt());
                ++picked;
            }
        for (std::int64_t code : codes) {
            const QRectF r = form->SeatMap()->SeatRect(code);
            QMouseEvent press(QEvent::MouseButtonPress, r.center(), form->SeatMap()->mapToGlobal(r.center()),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, r.center(), form->SeatMap()->mapToGlobal(r.center()),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(form->SeatMap(), &press);
            QApplication::sendEvent(form->SeatMap(), &release);
        }
        form->UpdateActions();
        form->actBatch()->trigger();
        QApplication::processEvents();
    }
    qor::TUITicketOfficeShoppingCardShow* cart = form->UITicketOfficeShoppingCardShow();
    // A cash line of 1000 goes on the cart before the picture is taken.
    form->Module().AddPayModeMoney("X", "现金", "", 1000);
    form->UpdateActions();
    cart->UpdateActions();
    QApplication::processEvents();
    QImage till(1366, 768, QImage::Format_RGB32);
    QPainter p(&till);
    p.drawPixmap(0, 0, form->grab());
    const QPoint at = cart->geometry().topLeft() - form->geometry().topLeft() - QPoint(0, 30);
    p.drawImage(at, qor::platform::testing::WithTitleBar(*cart));
    p.end();
    till.save("/tmp/qor-boxoffice-cart-1366x768.png");
    qor::platform::testing::WithTitleBar(*cart).save("/tmp/qor-boxoffice-cart-form.png");
    // Reports the order count, or 0 when cdsOrderList is not open.
    std::printf("/tmp/qor-boxoffice-cart-1366x768.png  cart form %dx%d, %d orders\n", cart->width(), cart->height(),
                form->Module().cdsOrderList.Active() ? form->Module().cdsOrderList.RecordCount() : 0);

    // Fires inside the edit dialog that actEditBatchOrderExecute opens. It types 85 into the
    // discount box, lets the dialog recompute, saves the picture and then rejects the dialog, so
    // that call returns.
    QTimer::singleShot(0, [] {
        qor::TUITicketOfficeBatchOrderShow* edit = qor::UITicketOfficeBatchOrderShow;
        if (!edit) return;
        QApplication::processEvents();
        edit->EdtDiscount->setText(QStringLiteral("85"));
        edit->EdtDiscountChange();
        qor::platform::testing::WithTitleBar(*edit).save("/tmp/qor-boxoffice-cart-edit.png");
        std::printf("/tmp/qor-boxoffice-cart-edit.png  edit dialog %dx%d\n", edit->width(), edit->height());
        edit->reject();
    });
    form->Module().actEditBatchOrderExecute();

    // The progress rows as a run shows them while it prints the second order's third seat.
    form->Module().AddPayModeMoney("G", "挂账", "CC001", form->Module().BatchReceivables() - 1000);
    cart->UpdateActions();
    // Sets up two progress rows: row 1 complete at 2 of 2 with an order code, and row 2 at 2 of 3
    // with the seat being printed.
    cart->SetProgressMax(1, 2);
    cart->SetProgress(1, 2, "01000004");
    cart->SetProgressMax(2, 3);
    cart->SetProgress(2, 2, "正在打印： 一楼 3排 12号");
    QApplication::processEvents();
    qor::platform::testing::WithTitleBar(*cart).save("/tmp/qor-boxoffice-cart-progress.png");
    std::printf("/tmp/qor-boxoffice-cart-progress.png  cart form printing\n");
    delete form;
}

}  // namespace

// The offscreen platform is given a 1600 x 1000 screen at 96 dpi and a device pixel ratio of 1.
// The variable is set before QApplication is built, since the platform plugin is chosen then.
int main(int argc, char** argv) {
    // A screen the size of the display the pictures stand for.
    const char* config = "/tmp/qor-boxoffice-screen.json";
    if (FILE* f = std::fopen(config, "w")) {
        std::fputs(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96,
                     "logicalBaseDpi": 96, "dpr": 1}]})",
                   f);
        std::fclose(f);
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config);
    QApplication app(argc, argv);
    try {
        qor::testing::DemoServer demo;
        qor::testing::TempDir program;
        // Points the program directory at a temporary folder filled with the demo images. It is
        // reset to empty on both the normal and the exception path.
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
        // Only the first shot in the list also takes the section-picture pictures.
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
            // Only section H1 gets the plain hall plan as its background picture; other sections
            // get none.
            screens.backPic = std::string(shot.section) == "H1" ? "hall_plan.png" : "";
            form->SnapIn().SetContext(demo.ContextOf(shot.user));
            form->resize(1600, 1000);
            form->show();
            QApplication::processEvents();
            form->setWindowState(Qt::WindowNoState);
            form->resize(1600, 1000);
            QApplication::processEvents();
            // As first opened; Home must fit it the same.
            const double opened = form->SeatMap()->Zoom();
            const std::string file = std::string("/tmp/qor-boxoffice-") + shot.product + "-" + shot.user + ".png";
            form->grab().save(QString::fromStdString(file));
            QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QApplication::sendEvent(form->SeatMap(), &home);
            std::printf("zoom as opened %.4f, after Home %.4f\n", opened, form->SeatMap()->Zoom());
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
                // Switches to the enciphered plan file and queues H2 for the scripted section
                // choice, then reselects, so the second picture comes from that file.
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
        SaleDialogOnTheTill(demo);
        BatchFormOnTheTill(demo);
        CartOnTheTill(demo);
    } catch (const std::exception& e) {
        qor::SetProgramDirForTesting("");
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    qor::SetProgramDirForTesting("");
    return 0;
}
