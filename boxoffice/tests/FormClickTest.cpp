// Every action, menu entry and button of every form, pressed the way a clerk
// presses it (through Qt: QAction::trigger, QAbstractButton::click), on the
// demo theatre. A press must not bring the program down, and nothing a clerk
// can press may be left without a handler. Dialogs a press opens are closed
// again, as a clerk who changed their mind would; message boxes go to the
// recording dialog service.
//
// A new form joins by adding a row to kForms: its name, how it is opened on
// demo data (the visit runs while the form is open) and the captions that
// must be found enabled and pressed there.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "BoxOfficeTestSupport.h"
#include "BatchSaleFormRunner.h"
#include "CardSwipeDialog.h"
#include "DemoChoices.h"
#include "FilePayProvider.h"
#include "ProgramDir.h"
#include "QORSeatMapCompositeShow.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ScriptedScreens.h"
#include "SelectSectionShow.h"
#include "ShippingList.h"
#include "SpoolFolder.h"
#include "UIAliPay.h"
#include "UICardSwipeDialog.h"
#include "UIClientInfoShow.h"
#include "UIDemoPassword.h"
#include "UIKernelMain.h"
#include "UILogin.h"
#include "UIProductChildPolicy.h"
#include "UIProductInfoShow.h"
#include "UITicketOfficeClientInfo.h"
#include "UITicketOfficeBatchShow.h"
#include "UITicketOfficeBookShow.h"
#include "UITicketOfficeOrderShow.h"
#include "UITicketOfficeSalePoliciesBySuite.h"
#include "UITicketOfficeSearchShow.h"
#include "UITicketOfficeSectionPIC.h"
#include "TicketOfficeShowImpl.h"
#include "UITicketOfficeShoppingCardShow.h"
#include "UITicketOfficeBatchOrderShow.h"
#include "UITicketOfficeShow.h"
#include "UIWXPay.h"
#include "swipecard.h"

namespace qor {
namespace {

namespace fs = std::filesystem;

// --- what a clerk can press ----------------------------------------------------------------

// QObject keeps isSignalConnected to itself and its kind; a member pointer
// taken through a subclass reaches it from outside.
struct SignalPeek : QObject {
    using QObject::isSignalConnected;
};

template <class Object, class Signal>
bool Connected(const Object* o, Signal signal) {
    const auto peek = &SignalPeek::isSignalConnected;
    return (static_cast<const QObject*>(o)->*peek)(QMetaMethod::fromSignal(signal));
}

// A press reaches a handler: a connection of its own, a menu, or (for a
// check box, a radio button, a toggle) a state that the form reads later.
bool Wired(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        if (a->menu() || a->isSeparator()) return true;
        if (Connected(a, &QAction::triggered) || Connected(a, &QAction::toggled)) return true;
        return a->actionGroup() && Connected(a->actionGroup(), &QActionGroup::triggered);
    }
    auto* b = qobject_cast<QAbstractButton*>(o);
    if (!b) return false;
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b) || b->isCheckable()) return true;
    if (auto* p = qobject_cast<QPushButton*>(b); p && p->menu()) return true;
    if (auto* t = qobject_cast<QToolButton*>(b); t && (t->menu() || t->defaultAction())) return true;
    return Connected(b, &QAbstractButton::clicked) || Connected(b, &QAbstractButton::pressed) ||
           Connected(b, &QAbstractButton::released) || Connected(b, &QAbstractButton::toggled);
}

QString Caption(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    return {};
}

// Kind, object name and caption, numbered among equals: the same on every
// copy of a form, so a press can be found again on a form opened anew.
std::vector<std::pair<QString, QPointer<QObject>>> Pressables(QWidget& form) {
    std::vector<QObject*> objects;
    for (QAction* a : form.findChildren<QAction*>()) objects.push_back(a);
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>()) objects.push_back(b);
    std::map<QString, int> seen;
    std::vector<std::pair<QString, QPointer<QObject>>> out;
    for (QObject* o : objects) {
        QString label = QString::fromLatin1(o->metaObject()->className()) + " '" + o->objectName() + "' \"" +
                        Caption(o) + "\"";
        label += " #" + QString::number(seen[label]++);
        out.emplace_back(label, o);
    }
    return out;
}

// Shows the tab page a widget sits on, as the clerk would pick the tab first.
void Reveal(QWidget* w) {
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget())) stack->setCurrentWidget(p);
}

// Presses it when a clerk could: enabled and on screen. True when pressed.
bool Press(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        if (!a->isEnabled() || !a->isVisible() || a->isSeparator() || a->menu()) return false;
        a->trigger();
        return true;
    }
    auto* b = qobject_cast<QAbstractButton*>(o);
    if (!b) return false;
    Reveal(b);
    if (!b->isEnabled() || !b->isVisible()) return false;
    b->click();
    return true;
}

// Closes whatever modal dialog or pop-up menu a press opens, in every
// nested loop, while it lives; the windows open before it stay.
class ModalCloser {
public:
    ModalCloser() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) keep_.insert(w);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { CloseOne(); });
        timer_.start();
    }

private:
    void CloseOne() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || keep_.contains(modal)) return;
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        else modal->close();
    }

    QSet<QWidget*> keep_;
    QTimer timer_;
};

// --- the demo theatre around a form ------------------------------------------------------------

// A fresh demo database, folders of its own beside the program, for the
// spool and as working directory, and the recording dialog service.
class Env {
public:
    Env() {
        SetProgramDirForTesting(program_.Path());
        testing::CopyDemoImages(program_.Path());
        ::setenv(platform::kSpoolDirVariable, spool_.Path().c_str(), 1);
        oldCwd_ = fs::current_path();
        fs::current_path(cwd_.Path());
        dialogs->SetDefaultConfirm(platform::IDNO);
    }
    ~Env() {
        fs::current_path(oldCwd_);
        ::unsetenv(platform::kSpoolDirVariable);
        SetProgramDirForTesting("");
    }

    testing::TempDir program_, spool_, cwd_;
    fs::path oldCwd_;
    testing::DemoServer demo;
    std::shared_ptr<platform::RecordingDialogService> dialogs = std::make_shared<platform::RecordingDialogService>();
    platform::ScopedDialogService scoped{dialogs};
};

using Visit = std::function<void(QWidget&)>;
using Opener = std::function<void(Env&, const Visit&)>;

// Shows a form of its own for the visit.
template <class Form>
void Shown(Form& form, const Visit& visit) {
    form.show();
    QApplication::processEvents();
    visit(form);
}

// The box-office main form on the hall's first performance, its screens
// real again once the performance is open (the search and the section
// chooser are then real dialogs).
void WithMainForm(Env& env, const std::function<void(TUITicketOfficeShow&, testing::ScriptedScreens&)>& body,
                  const std::string& memberSys = "N") {
    auto* form = new TUITicketOfficeShow;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->resize(1366, 768);
    testing::ScriptedScreens screens;
    screens.form = &form->Screens();
    form->Module().SetScreens(&screens);
    const std::string context = env.demo.ContextOf("zhangw");
    form->SnapIn().SetContext(context);
    form->SalePrivileges().InitialGetPrivileges(context, "2");
    // Showing the form opens the search, which hands over the performance.
    TProductChoice choice = testing::HallChoice("P0000001");
    choice.MemberSysEnabled = memberSys;
    screens.choices.push_back(choice);
    screens.sections.push_back("H1");
    screens.backPic = "hall_plan.png";
    form->show();
    QApplication::processEvents();
    if (!form->Module().SectionLoaded()) form->actSelectProduct()->trigger();
    EXPECT_TRUE(form->Module().SectionLoaded());
    body(*form, screens);
    delete form;
}

// The main form with a cart of one order of `seatCount` seats of level A, put
// into the cart as the batch sale form would put it; the cart form is showing.
void WithOpenCart(Env& env, int seatCount, const std::function<void(TUITicketOfficeShow&)>& body) {
    WithMainForm(env, [&](TUITicketOfficeShow& form, testing::ScriptedScreens& screens) {
        auto& seats = form.Module().cdsSeat;
        std::vector<std::int64_t> picked;
        for (seats.First(); !seats.Eof() && static_cast<int>(picked.size()) < seatCount; seats.Next())
            if (seats.FieldByName("STATUS").AsString() == "F" && seats.FieldByName("KIND").AsString() == "N" &&
                seats.FieldByName("PRICELEVEL").AsString() == "A")
                picked.push_back(seats.FieldByName("SEATCODE").AsLargeInt());
        for (std::int64_t seat : picked)
            QTest::mouseClick(form.SeatMap(), Qt::LeftButton, {}, form.SeatMap()->SeatRect(seat).center().toPoint());
        screens.onBatchForm = [](TCDTicketOfficeShow& m) {
            if (m.AddToOrderList(TicketOfficeShowImpl->OrderData().Data(), "")) m.ShowCartAfterAdd();
        };
        form.UpdateActions();
        ASSERT_TRUE(form.actBatch()->isEnabled());
        form.actBatch()->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(form.Module().CartOpen()) << (env.dialogs->Empty() ? std::string() : env.dialogs->Last().text);
        form.UpdateActions();
        body(form);
    });
}

void OpenCartForm(Env& env, const Visit& visit) {
    WithOpenCart(env, 2, [&](TUITicketOfficeShow& form) {
        TUITicketOfficeShoppingCardShow* cart = form.UITicketOfficeShoppingCardShow();
        ASSERT_TRUE(cart->isVisible());
        form.Module().AddPayModeMoney("X", "现金", "", 10);
        cart->UpdateActions();
        visit(*cart);
    });
}

void OpenMainForm(Env& env, const Visit& visit) {
    WithMainForm(env, [&](TUITicketOfficeShow& form, testing::ScriptedScreens&) {
        form.Module().SetScreens(&form.Screens());
        visit(form);
    });
}

template <class Window>
Opener OpenPolicyWindow(Window* (TUITicketOfficeShow::*window)() const) {
    return [window](Env& env, const Visit& visit) {
        WithMainForm(env, [&](TUITicketOfficeShow& form, testing::ScriptedScreens&) {
            Window* w = (form.*window)();
            ASSERT_NE(w, nullptr);
            w->show();
            QApplication::processEvents();
            visit(*w);
        });
    };
}

// The sale dialog over two picked seats, with a cash line of 100 on it, so
// that its pay-line menu has a line to act on; `inside` runs while it is open.
void WithSaleDialog(Env& env, const std::function<void(TUITicketOfficeOrderShow&)>& inside) {
    WithMainForm(env, [&](TUITicketOfficeShow& form, testing::ScriptedScreens& screens) {
        auto& seats = form.Module().cdsSeat;
        int picked = 0;
        for (seats.First(); !seats.Eof() && picked < 2; seats.Next())
            if (seats.FieldByName("STATUS").AsString() == "F" && seats.FieldByName("KIND").AsString() == "N" &&
                seats.FieldByName("PRICELEVEL").AsString() == "A") {
                const std::int64_t seat = seats.FieldByName("SEATCODE").AsLargeInt();
                QTest::mouseClick(form.SeatMap(), Qt::LeftButton, {}, form.SeatMap()->SeatRect(seat).center().toPoint());
                ++picked;
            }
        screens.onOrderForm = [&form](const TCDTicketOfficeShow& m) { form.Screens().ShowSaleOrderForm(m); };
        form.UpdateActions();
        ASSERT_TRUE(form.actSale()->isEnabled());
        bool reached = false;
        QObject guard;  // a dialog that never opened takes the visit with it
        QTimer::singleShot(0, &guard, [&] {
            ASSERT_NE(UITicketOfficeOrderShow, nullptr);
            reached = true;
            TUITicketOfficeOrderShow& d = *UITicketOfficeOrderShow;
            d.SetAutoTick(false);
            d.edtRealPrice->selectAll();
            QTest::keyClicks(d.edtRealPrice, QStringLiteral("100"));
            d.btnConfirm->click();
            d.UpdateActions();
            inside(d);
            if (UITicketOfficeOrderShow && UITicketOfficeOrderShow->isVisible())
                static_cast<QDialog*>(UITicketOfficeOrderShow)->reject();
        });
        form.actSale()->trigger();
        EXPECT_TRUE(reached) << (env.dialogs->Empty() ? std::string() : env.dialogs->Last().text);
    });
}

// The booking dialog over one picked seat, with a customer name, so that
// 确定 books.
void OpenBookingDialog(Env& env, const Visit& visit) {
    WithMainForm(env, [&](TUITicketOfficeShow& form, testing::ScriptedScreens& screens) {
        auto& seats = form.Module().cdsSeat;
        for (seats.First(); !seats.Eof(); seats.Next())
            if (seats.FieldByName("STATUS").AsString() == "F" && seats.FieldByName("KIND").AsString() == "N") {
                const std::int64_t seat = seats.FieldByName("SEATCODE").AsLargeInt();
                QTest::mouseClick(form.SeatMap(), Qt::LeftButton, {}, form.SeatMap()->SeatRect(seat).center().toPoint());
                break;
            }
        screens.onOrderForm = [&form](const TCDTicketOfficeShow& m) { form.Screens().ShowBookingOrderForm(m); };
        form.UpdateActions();
        ASSERT_TRUE(form.actBook()->isEnabled());
        bool reached = false;
        QObject guard;
        QTimer::singleShot(0, &guard, [&] {
            ASSERT_NE(UITicketOfficeBookShow, nullptr);
            reached = true;
            TUITicketOfficeBookShow& d = *UITicketOfficeBookShow;
            d.CountDown().SetAutoTick(false);
            d.edtName->setText(QStringLiteral("李华"));
            visit(d);
            if (UITicketOfficeBookShow && UITicketOfficeBookShow->isVisible())
                static_cast<QDialog*>(UITicketOfficeBookShow)->reject();
        });
        form.actBook()->trigger();
        EXPECT_TRUE(reached) << (env.dialogs->Empty() ? std::string() : env.dialogs->Last().text);
    });
}

void OpenSaleDialog(Env& env, const Visit& visit) {
    WithSaleDialog(env, [&](TUITicketOfficeOrderShow& d) {
        ASSERT_FALSE(d.Module().cdsPayModeMoney.IsEmpty());
        visit(d);
    });
}

// The batch sale form over two picked seats, as the seat-sale module runs it,
// with its member panel.
void OpenBatchForm(Env& env, const Visit& visit) {
    WithMainForm(
        env,
        [&](TUITicketOfficeShow& form, testing::ScriptedScreens& screens) {
            auto& seats = form.Module().cdsSeat;
            int picked = 0;
            for (seats.First(); !seats.Eof() && picked < 2; seats.Next())
                if (seats.FieldByName("STATUS").AsString() == "F" && seats.FieldByName("KIND").AsString() == "N") {
                    const std::int64_t seat = seats.FieldByName("SEATCODE").AsLargeInt();
                    QTest::mouseClick(form.SeatMap(), Qt::LeftButton, {},
                                      form.SeatMap()->SeatRect(seat).center().toPoint());
                    ++picked;
                }
            const std::string context = env.demo.ContextOf("zhangw");
            screens.onOrderForm = [&form, context](const TCDTicketOfficeShow&) {
                RunBatchSaleForm(&form, context, form.Module());
            };
            form.UpdateActions();
            ASSERT_TRUE(form.actSale()->isEnabled());
            bool reached = false;
            QObject guard;
            QTimer::singleShot(0, &guard, [&] {
                ASSERT_NE(UITicketOfficeBatchShow, nullptr);
                reached = true;
                UITicketOfficeBatchShow->etSearchCondition->setText(QStringLiteral("80000001"));
                visit(*UITicketOfficeBatchShow);
                if (UITicketOfficeBatchShow && UITicketOfficeBatchShow->isVisible())
                    static_cast<QDialog*>(UITicketOfficeBatchShow)->reject();
            });
            form.actSale()->trigger();
            EXPECT_TRUE(reached) << (env.dialogs->Empty() ? std::string() : env.dialogs->Last().text);
        },
        "Y");
}

// A modal dialog that `run` opens, visited while it is open.
template <class Form>
void VisitModal(Form* const& global, const Visit& visit, const std::function<void()>& run) {
    bool reached = false;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        ASSERT_NE(global, nullptr);
        reached = true;
        visit(*global);
        if (global && global->isVisible()) static_cast<QDialog*>(global)->reject();
    });
    run();
    EXPECT_TRUE(reached);
}

void OpenEditBatchOrder(Env& env, const Visit& visit) {
    WithOpenCart(env, 2, [&](TUITicketOfficeShow& form) {
        VisitModal(UITicketOfficeBatchOrderShow, visit, [&] { form.Module().actEditBatchOrderExecute(); });
    });
}

void OpenBuyerRegistration(Env& env, const Visit& visit) {
    WithSaleDialog(env, [&](TUITicketOfficeOrderShow& d) {
        TCDTicketOfficeOrderShow& m = d.Module();
        m.SetUserRegType("S");
        m.SetClientInfoDialogFactory(ClientInfoShowFactory(&d));
        VisitModal(UIClientInfoShow, visit, [&] { m.SetClientInfo(); });
    });
}

void OpenCustomerInfo(Env& env, const Visit& visit) {
    WithSaleDialog(env, [&](TUITicketOfficeOrderShow& d) {
        VisitModal(UITicketOfficeClientInfo, visit, [&] { ShowTicketOfficeClientInfo(d.Module(), nullptr); });
    });
}

void OpenCardSwipe(Env&, const Visit& visit) {
    std::unique_ptr<ICardSwipeDialog> dialog = MakeCardSwipeDialog();
    VisitModal(swpcard, visit, [&] { dialog->ShowModal(); });
}

void OpenSearch(Env& env, const Visit& visit) {
    TUITicketOfficeSearchShow form;
    form.SnapIn().SetContext(env.demo.ContextOf("zhangw"));
    form.SetActionName("售票和预定");
    Shown(form, visit);
}

void OpenSectionChooser(Env& env, const Visit& visit) {
    platform::TUISelectSectionShow form(ReadSectionsOfProduct(env.demo.ContextOf("zhangw"), "P0000001"));
    Shown(form, visit);
}

void OpenProductInfo(Env&, const Visit& visit) {
    // The addresses are the demo's, not reachable here: the embedded browser stays out.
    TUIProductInfoShow::SetUrlOpener([](const QUrl&) {});
    struct Reset {
        ~Reset() { TUIProductInfoShow::SetUrlOpener(nullptr); }
    } reset;
    TUIProductInfoShow form(
        {"歌剧《茶花女》", "www.orient-theatre.invalid/traviata", "https://www.orient-theatre.invalid/en"});
    Shown(form, visit);
}

template <class PayForm>
void OpenPayDialog(Env& env, const Visit& visit) {
    const platform::ScopedPayProvider provider(std::make_shared<platform::FilePayProvider>(env.program_.File("trades.db")));
    PayForm form("ORD-CLICK", Currency(120), "zhangw");
    Shown(form, visit);
}

void OpenKernelMain(Env&, const Visit& visit) {
    const std::vector<platform::TScreenEntry> screens = {
        {"演出售票", platform::kMenuBusiness, "QORUITicketOfficeShow", "", "UITicketOfficeShow"},
        {"销售报表", platform::kMenuReports, "QORUIProductPaymentReport", "", "UIProductPaymentReport"}};
    platform::TUIKernelMain form(screens, [](const platform::TScreenEntry&) { return true; });
    Shown(form, visit);
}

void OpenLogin(Env&, const Visit& visit) {
    platform::TUILogin form;
    Shown(form, visit);
}

void OpenDemoPassword(Env& env, const Visit& visit) {
    platform::TUIDemoPassword form(QString::fromStdString(env.program_.File("data/qor.db")));
    Shown(form, visit);
}

void OpenDeliveryNoteSetup(Env& env, const Visit& visit) {
    platform::TShippingListPrintSetDialog form(env.program_.File("shipping.ini"));
    Shown(form, visit);
}

struct FormCase {
    const char* name;
    Opener open;
    std::vector<QString> mustPress;  // captions that must be enabled and pressed at least once
};

const FormCase kForms[] = {
    {"main window", OpenKernelMain, {}},
    {"login", OpenLogin, {}},
    {"demo password", OpenDemoPassword, {}},
    {"box-office main form", OpenMainForm,
     {QStringLiteral("分区图"), QStringLiteral("重打小票"), QStringLiteral("修复正在打印")}},
    {"cart form", OpenCartForm,
     {QStringLiteral("删除该支付"), QStringLiteral("释放购物车"), QStringLiteral("删除订单"), QStringLiteral("确定>>"),
      QStringLiteral("收款出票")}},
    {"cart-order edit dialog", OpenEditBatchOrder, {QStringLiteral("确定"), QStringLiteral("取消")}},
    {"sale dialog", OpenSaleDialog, {QStringLiteral("删除该支付"), QStringLiteral("收款出票"), QStringLiteral("关闭")}},
    {"booking dialog", OpenBookingDialog, {QStringLiteral("确定"), QStringLiteral("关闭")}},
    {"batch sale form", OpenBatchForm,
     {QStringLiteral("查询"), QStringLiteral("放入购物车"), QStringLiteral("关闭")}},
    {"buyer registration", OpenBuyerRegistration, {}},
    {"customer info", OpenCustomerInfo, {}},
    {"card swipe", OpenCardSwipe, {}},
    {"suite policies", OpenPolicyWindow(&TUITicketOfficeShow::UITicketOfficeSalePoliciesBySuite), {}},
    {"child policy", OpenPolicyWindow(&TUITicketOfficeShow::UIProductChildPolicy), {}},
    {"section picture", OpenPolicyWindow(&TUITicketOfficeShow::UITicketOfficeSectionPIC), {}},
    {"delivery-note set-up", OpenDeliveryNoteSetup, {}},
    {"performance search", OpenSearch, {}},
    {"section chooser", OpenSectionChooser, {}},
    {"performance info", OpenProductInfo, {}},
    {"WeChat Pay", OpenPayDialog<platform::TUIWXPay>, {}},
    {"Alipay", OpenPayDialog<platform::TUIAliPay>, {}},
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class FormClickTest : public ::testing::TestWithParam<FormCase> {
protected:
    static void SetUpTestSuite() { platform::testing::EnsureApplication(); }
};

// Opens the form again and again, pressing what it offers in order; a press
// that closes the form goes on with the next on a form opened anew.
TEST_P(FormClickTest, EveryPressReachesAHandlerAndNothingBreaks) {
    const FormCase& c = GetParam();
    std::set<QString> done, pressed, offered;
    std::set<QString> pressedCaptions;
    bool more = true;
    for (int round = 0; more && round < 200; ++round) {
        more = false;
        Env env;
        c.open(env, [&](QWidget& form) {
            QPointer<QWidget> alive(&form);
            for (const auto& [label, object] : Pressables(form)) {
                if (!object || done.count(label)) continue;
                offered.insert(label);
                EXPECT_TRUE(Wired(object)) << c.name << ": " << label.toStdString() << " has no handler";
                done.insert(label);
                const QString caption = Caption(object);
                bool hit = false;
                {
                    const ModalCloser closer;
                    hit = Press(object);
                    QApplication::processEvents();
                }
                if (hit) {
                    pressed.insert(label);
                    pressedCaptions.insert(caption);
                }
                if (!alive || !alive->isVisible()) {
                    more = true;  // the rest on a form opened anew
                    return;
                }
            }
        });
        if (HasFatalFailure()) return;
    }
    EXPECT_FALSE(offered.empty()) << c.name << " offered nothing to press";
    EXPECT_FALSE(pressed.empty()) << c.name << ": nothing could be pressed";
    for (const QString& caption : c.mustPress)
        EXPECT_TRUE(pressedCaptions.count(caption)) << c.name << ": \"" << caption.toStdString() << "\" was not pressed";
}

INSTANTIATE_TEST_SUITE_P(Forms, FormClickTest, ::testing::ValuesIn(kForms), [](const auto& info) {
    std::string name;
    for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

}  // namespace
}  // namespace qor
