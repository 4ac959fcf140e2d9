// Every form and dialog of the program on a 1366 x 768 till: it fits with room
// for its title bar, opens centred on its owner and shows its buttons. A new
// form joins the table.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "BoxOfficeTestSupport.h"
#include "CDTicketOfficeOrderShow.h"
#include "Currency.h"
#include "FormFit.h"
#include "KernelScreens.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ScriptedScreens.h"
#include "SelectSectionShow.h"
#include "ShippingList.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"
#include "UIAliPay.h"
#include "UIClientInfoShow.h"
#include "UIDemoPassword.h"
#include "UIKernelMain.h"
#include "UILogin.h"
#include "UIProductInfoShow.h"
#include "UITicketOfficeClientInfo.h"
#include "UITicketOfficeBatchShow.h"
#include "UITicketOfficeBookShow.h"
#include "UITicketOfficeOrderShow.h"
#include "UITicketOfficeSearchShow.h"
#include "UITicketOfficeShoppingCardShow.h"
#include "UITicketOfficeBatchOrderShow.h"
#include "UITicketOfficeShow.h"
#include "UIWXPay.h"
#include "swipecard.h"

namespace qor {
namespace {

// Each test starts on the single till screen, with an owner window over the whole till, a
// recording dialog service and a demo server. Members initialise in declaration order, so `demo_`
// must stay above `context_`, which reads from it, and `dialogs_` above `scoped_`, which is built
// from it.
class FormSizesTest : public ::testing::Test {
protected:
    // Runs once, before any test of the suite, so the offscreen till configuration is in place
    // before the application is created.
    static void SetUpTestSuite() { testing::StartOnTheTillScreen(); }
    void SetUp() override {
        // Confirms the till configuration took effect. If the primary screen had another size,
        // every placement check below would measure against the wrong screen, so the test stops
        // here.
        ASSERT_EQ(QApplication::primaryScreen()->geometry(), QRect(0, 0, testing::kTillWidth, testing::kTillHeight));
        owner_.setWindowTitle("owner");
        // The owner covers the whole till, so a form centred on the owner is also centred on the
        // screen. `FitsTheTill` compares against the centre of `owner->window()`.
        owner_.setGeometry(0, 0, testing::kTillWidth, testing::kTillHeight);
        owner_.show();
        QApplication::processEvents();
    }

    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped_{dialogs_};
    testing::DemoServer demo_;
    std::string context_ = demo_.ContextOf("zhangw");
    QWidget owner_;
};

// `make` receives the owner as parent and the demo context. Returning a `unique_ptr` destroys each
// form at the end of its loop turn.
struct FormCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(QWidget* owner, const std::string& context)> make;
};

TEST_F(FormSizesTest, EveryDialogFitsTheTillCentredOnItsOwnerWithItsButtonsShown) {
    // The sale dialog and the customer form reach the main form's module and
    // business object and the sale-class module, as while a sale is open.
    TUITicketOfficeShow mainForm;
    mainForm.SnapIn().SetContext(context_);
    TTicketOfficeShowDM dm;
    // Some forms reach this global business object while they open. `unset` is declared after
    // `dm`, so it is destroyed first and clears the global before `dm` goes away, leaving no
    // dangling pointer.
    TicketOfficeShowDM = &dm;
    struct Unset {
        ~Unset() { TicketOfficeShowDM = nullptr; }
    } unset;
    // The module's context is set both through its context object and directly, as
    // `TUIClientInfoShow` is built over it.
    TCDTicketOfficeOrderShow orderModule;
    orderModule.QORContext().SetAsString(context_);
    orderModule.SetContext(context_);
    // Holds the ini file of the delivery-note set-up dialog. It must outlive `cases`, whose lambda
    // captures it by reference.
    platform::testing::TempDir files;
    const FormCase cases[] = {
        {"用户登录", [](QWidget* o, const std::string&) { return std::make_unique<platform::TUILogin>(o); }},
        {"创建演示数据库",
         [](QWidget* o, const std::string&) { return std::make_unique<platform::TUIDemoPassword>("data/qor.db", o); }},
        {"选择分区",
         [](QWidget* o, const std::string& c) {
             return std::make_unique<platform::TUISelectSectionShow>(ReadSectionsOfProduct(c, "P0000009"), o);
         }},
        {"演出查询",
         [](QWidget* o, const std::string& c) {
             auto f = std::make_unique<TUITicketOfficeSearchShow>(o);
             f->SnapIn().SetContext(c);
             return f;
         }},
        {"演出信息",
         [](QWidget* o, const std::string&) {
             return std::make_unique<TUIProductInfoShow>(TProductInfoRequest{"歌剧《茶花女》", "", ""}, o);
         }},
        {"顾客购票信息",
         [](QWidget* o, const std::string& c) {
             auto f = std::make_unique<TUITicketOfficeClientInfo>(o);
             f->setContext(c);
             return f;
         }},
        {"客户资料",
         [&](QWidget* o, const std::string&) { return std::make_unique<TUIClientInfoShow>(orderModule, o); }},
        {"演出售票 - 售票",
         [](QWidget* o, const std::string& c) {
             auto d = std::make_unique<TUITicketOfficeOrderShow>(o);
             d->SnapIn().SetContext(c);
             d->SetMemberSysEnabled("Y");  // with the customer and member area, its tallest
             d->SetAutoTick(false);
             return d;
         }},
        {"演出售票-预订",
         [](QWidget* o, const std::string& c) {
             auto d = std::make_unique<TUITicketOfficeBookShow>(o);
             d->SnapIn().SetContext(c);
             d->MemberSysEnabled = "Y";  // with the member tab
             d->CountDown().SetAutoTick(false);
             return d;
         }},
        {"跨场次售票 - 售票",
         [](QWidget* o, const std::string& c) {
             auto d = std::make_unique<TUITicketOfficeBatchShow>(o);
             d->SnapIn().SetContext(c);
             d->SetMemberSysEnabled("Y");  // with the member panel, its tallest
             return d;
         }},
        {"跨场次售票－购物车",
         [&](QWidget* o, const std::string&) {
             return std::make_unique<TUITicketOfficeShoppingCardShow>(mainForm.Module(), mainForm.Impl(), o);
         }},
        {"修改订单销售政策",
         [&](QWidget* o, const std::string&) {
             return std::make_unique<TUITicketOfficeBatchOrderShow>(mainForm.Module(), o);
         }},
        {"刷卡", [](QWidget* o, const std::string&) { return std::make_unique<Tswpcard>(o); }},
        {"微信支付",
         [](QWidget* o, const std::string&) {
             return std::make_unique<platform::TUIWXPay>("B0000001", Currency(100), "zhangw", o);
         }},
        {"支付宝",
         [](QWidget* o, const std::string&) {
             return std::make_unique<platform::TUIAliPay>("B0000001", Currency(100), "zhangw", o);
         }},
        {"配送单打印设置",
         [&](QWidget* o, const std::string&) {
             return std::make_unique<platform::TShippingListPrintSetDialog>(files.File("ShippingList.ini"), o);
         }},
    };
    // Each form is made over the owner, shown, checked and closed. Any message box it raised on
    // the way fails the test. `Last()` is only evaluated when the expectation fails, so it is
    // never called on an empty record. `Clear()` keeps one form's message out of the next form's
    // check.
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> form = c.make(&owner_, context_);
        form->show();
        QApplication::processEvents();
        // On failure, `FitsTheTill` gives its own reason; the streamed width and height are added
        // to it.
        EXPECT_TRUE(testing::FitsTheTill(*form, &owner_)) << form->width() << "x" << form->height();
        form->close();
        EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
        dialogs_->Clear();
    }
}

TEST_F(FormSizesTest, TheMainWindowsFitTheTill) {
    // The kernel's window as it first opens (then maximised), and the box
    // office's main form at the least its layout allows.
    platform::TUIKernelMain main(platform::KernelScreens(), [](const platform::TScreenEntry&) { return true; });
    main.show();
    QApplication::processEvents();
    // With no owner, only size, placement and buttons are checked, not centring.
    EXPECT_TRUE(testing::FitsTheTill(main, nullptr));
    TUITicketOfficeShow boxOffice;
    // The minimum is read from the layout without showing the form. The title bar is added to the
    // height as in `FitsTheTill`: the hint's height plus 32 must be at most 768.
    const QSize least = boxOffice.minimumSizeHint();
    EXPECT_LE(least.width(), testing::kTillWidth);
    EXPECT_LE(least.height() + testing::kTitleBarHeight, testing::kTillHeight);
}

// The cart opens where 跨场售票, 购物车 and the rest of the main form's
// buttons stay free, and the map's left half, at every main-window size a
// till shows, and within the screen.
TEST_F(FormSizesTest, TheCartLeavesTheMainFormsButtonsAndTheMapsLeftHalfFree) {
    // The whole till below the title bar (less the window's 2-pixel frame), and smaller windows.
    for (const QSize size : {QSize(1362, 768 - testing::kTitleBarHeight - 4), QSize(1024, 700), QSize(900, 650),
                             QSize(1024, 600)}) {
        // The first size is the till less the frame and the title bar: 1366 − 4 = 1362 wide, 768 −
        // 32 − 4 = 732 high.
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        TUITicketOfficeShow boxOffice;
        // No performance is chosen as it opens.
        testing::ScriptedScreens screens;
        screens.form = &boxOffice.Screens();
        boxOffice.Module().SetScreens(&screens);
        boxOffice.SnapIn().SetContext(context_);
        boxOffice.Module().GetRKSalePrivilege();
        boxOffice.show();
        QApplication::processEvents();
        // Clears any window state first, so the geometry set next decides the size.
        boxOffice.setWindowState(Qt::WindowNoState);
        // Top-left lands at (2, 34): 2 pixels of frame on the left, and 32 of title bar plus 2 of
        // frame above.
        boxOffice.setGeometry(QRect(QPoint(2, testing::kTitleBarHeight + 2), size));
        QApplication::processEvents();
        // If the layout's minimum size refused this size, the rest would test a different window,
        // so the test stops.
        ASSERT_EQ(boxOffice.size(), size);
        TUITicketOfficeShoppingCardShow& cart = *boxOffice.UITicketOfficeShoppingCardShow();
        cart.ShowCart();
        QApplication::processEvents();
        // Frame geometry includes the cart's window frame and is in screen coordinates, like the
        // button rectangles mapped with `mapToGlobal`.
        const QRect frame = cart.frameGeometry();
        EXPECT_TRUE(QRect(0, 0, testing::kTillWidth, testing::kTillHeight).contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // Buttons are found by object name. A missing or hidden one stops the test, since a hidden
        // button can't be overlapped in any meaningful way.
        for (const char* name : {"btnBatch", "btnShoppingCar", "btnSale", "btnSelectProduct", "btnAgainPrintInfo"}) {
            const auto* b = boxOffice.findChild<QWidget*>(name);
            ASSERT_NE(b, nullptr) << name;
            ASSERT_TRUE(b->isVisible()) << name;
            const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_FALSE(frame.intersects(r)) << name << " at " << r.x() << "," << r.y() << "; cart at " << frame.x()
                                              << "," << frame.y();
        }
        // Example at 1024x700 placed at x = 2: the midpoint is 2 + 512 = 514, so the cart's frame
        // must start at screen x 514 or further right.
        EXPECT_GE(frame.left(), boxOffice.mapToGlobal(QPoint(boxOffice.width() / 2, 0)).x()) << "the map's left half";
        // Hides the cart before `boxOffice` is destroyed at the end of this turn.
        cart.hide();
    }
}

}  // namespace
}  // namespace qor
