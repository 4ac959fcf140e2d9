// The main form offscreen over the demo theatre, with the search and the
// section chooser replaced by scripted answers.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdlib.h>

#include <filesystem>
#include <set>

#include "BoxOfficeTestSupport.h"
#include "Currency.h"
#include "ProgramDir.h"
#include "QORSeatMapCompositeShow.h"
#include "QORTicketFace.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "ScriptedScreens.h"
#include "SpoolFolder.h"
#include "ScreenPackage.h"
#include "TicketOfficeShowDM.h"
#include "TicketOfficeShowImpl.h"
#include "UIProductChildPolicy.h"
#include "UITicketOfficeSalePoliciesBySuite.h"
#include "UITicketOfficeSectionPIC.h"
#include "UITicketOfficeSearchShow.h"
#include "UITicketOfficeBatchShow.h"
#include "UITicketOfficeShoppingCardShow.h"
#include "UITicketOfficeBatchOrderShow.h"
#include "UITicketOfficeShow.h"

// The package's exported C entry that looks up a form descriptor by name; the first test uses it
// to create, register and read back a form, and expects null for a name the package does not
// export.
extern "C" const qor::platform::QorScreenForm* qor_screen_form(const char* formName);

namespace qor {
namespace {

using platform::Variant;

// Builds the product choice that the scripted search hands back in most tests; its full name is
// what the product label must show, and the two-performance test copies it and changes only code
// and name, so place and group codes stay shared.
TProductChoice Traviata() {
    TProductChoice c;
    c.ProductCode = "P0000001";
    c.ProductName = "歌剧《茶花女》";
    c.PlaceName = "东方大剧院歌剧厅";
    c.FullProductName = "东方大剧院歌剧厅 - 2026-12-17 19:30 - 歌剧《茶花女》";
    c.PlaceGroupCode = "DF001";
    c.OwnerGroupCode = "DF001";
    c.ProductOwnerGroup = "TC001";
    // Every right is granted, so which seats a test can pick depends on the user's context and the
    // seat kinds, not on product rights.
    c.Rights = TProductRights::All();
    return c;
}

// Each test gets a fresh form over the demo server, with dialogs captured by a recording service
// and the module's screens swapped for scripted ones that answer the product search and the
// section chooser from queues.
class TicketOfficeShowFormTest : public ::testing::Test {
protected:
    // The application object must exist before any widget is built, so it is ensured once per
    // suite.
    static void SetUpTestSuite() { qor::platform::testing::EnsureApplication(); }
    void SetUp() override {
        form_ = new TUITicketOfficeShow;
        // With delete-on-close off, a close during a test, such as cancelling the search, only
        // hides the form and leaves the delete to TearDown.
        form_->setAttribute(Qt::WA_DeleteOnClose, false);
        // A fixed size gives the right-edge placement of the policy windows a known width to be
        // measured against.
        form_->resize(1400, 900);
        // The scripted screens get a pointer to the form's real screens before the module is
        // switched over to the scripted ones.
        screens_.form = &form_->Screens();
        form_->Module().SetScreens(&screens_);
    }
    void TearDown() override { delete form_; }

    // Sets the user's context, queues one product choice and section H1, then triggers product
    // selection; the scripted screens pop those answers, and any dialog shown along the way fails
    // with its text. A failed ASSERT here returns only from this helper.
    void OpenAs(const std::string& user) {
        form_->SnapIn().SetContext(demo_.ContextOf(user));
        screens_.choices.push_back(Traviata());
        screens_.sections.push_back("H1");
        form_->actSelectProduct()->trigger();
        ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    }
    // The first free seat of a kind in seat order.
    std::int64_t FreeSeatOfKind(const std::string& kind) {
        // Walking cdsSeat moves its cursor, so afterwards the current record is the found seat or
        // end-of-file.
        auto& seats = form_->Module().cdsSeat;
        for (seats.First(); !seats.Eof(); seats.Next())
            if (seats.FieldByName("KIND").AsString() == kind && seats.FieldByName("STATUS").AsString() == "F")
                return seats.FieldByName("SEATCODE").AsLargeInt();
        // -1 means no free seat of that kind; callers guard with ASSERT_GT(..., 0).
        return -1;
    }
    // Clicks at the centre of the seat's rectangle, so the choice goes through the map's own hit
    // testing and filter rather than being set directly.
    void Click(std::int64_t seat) {
        QTest::mouseClick(form_->SeatMap(), Qt::LeftButton, {}, form_->SeatMap()->SeatRect(seat).center().toPoint());
    }

    testing::DemoServer demo_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    // Declared after dialogs_ because it is built from it, and members are constructed in
    // declaration order; the recording service stays installed for the fixture's whole life.
    platform::ScopedDialogService scoped_{dialogs_};
    testing::ScriptedScreens screens_;
    // Owning raw pointer deleted in TearDown; tests that delete it early either call SetUp again
    // or set it to null, and deleting a null pointer does nothing.
    TUITicketOfficeShow* form_ = nullptr;
};

// Constructing the form points the globals CDTicketOfficeShow and TicketOfficeShowImpl at its
// module and business object, and its seat filter starts by offering only free seats whose kind is
// not X.
TEST_F(TicketOfficeShowFormTest, CreationSetsTheGlobalsAndDestructionClearsThem) {
    EXPECT_EQ(CDTicketOfficeShow, &form_->Module());
    EXPECT_EQ(TicketOfficeShowImpl, &form_->Impl());
    EXPECT_EQ(form_->windowTitle().toStdString(), "演出售票 - 选择座位");
    EXPECT_EQ(form_->SeatMap()->Filter(), "STATUS='F'  AND KIND <> 'X'");
    EXPECT_FALSE(form_->SeatMap()->ShowRowNumbers());

    // The kernel's way in: the package's exported form entry.
    const auto* entry = qor_screen_form("UITicketOfficeShow");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(qor_screen_form("UIProductShow"), nullptr);
    // create() makes a second form beside the fixture's; set registers it under the
    // UITicketOfficeShow global and get reads the same pointer back.
    platform::TQORForm* made = entry->create();
    ASSERT_NE(dynamic_cast<TUITicketOfficeShow*>(made), nullptr);
    entry->set(made);
    EXPECT_EQ(entry->get(), made);
    EXPECT_EQ(UITicketOfficeShow, made);
    // Deleting this second form clears all three globals, including the module and impl globals
    // that the fixture's form had set, even though form_ is still alive.
    delete made;
    EXPECT_EQ(UITicketOfficeShow, nullptr);
    EXPECT_EQ(CDTicketOfficeShow, nullptr);
    EXPECT_EQ(TicketOfficeShowImpl, nullptr);
}

TEST_F(TicketOfficeShowFormTest, ContextChangeReachesModuleAndBusinessObjectAndShowOpensTheSearch) {
    const std::string context = demo_.ContextOf("zhangw");
    // One SetContext on the snap-in carries the same text to the form, its module and its business
    // object; the module also parses the login group out of it.
    form_->SnapIn().SetContext(context);
    EXPECT_EQ(form_->ContextText(), context);
    EXPECT_EQ(form_->Module().ContextText(), context);
    EXPECT_EQ(form_->Module().QORContext().LoginGroupCode(), "BO001");
    EXPECT_EQ(form_->Impl().ContextText(), context);

    screens_.choices.push_back(Traviata());
    screens_.sections.push_back("H1");
    // Showing the form, not triggering an action, starts the search; processEvents lets whatever
    // show queued run, and the scripted screens count each search.
    form_->show();
    QApplication::processEvents();
    EXPECT_EQ(screens_.searches, 1);
    EXPECT_TRUE(form_->SalePrivileges().CanSelectMember());
    EXPECT_EQ(form_->SalePrivileges().ModuleCode(), "2");
    EXPECT_TRUE(form_->Module().SectionLoaded());
    EXPECT_EQ(form_->ProductNameLabel()->text().toStdString(), Traviata().FullProductName);
    // More than 500 seats is taken as the sign that the demo hall's seat map has loaded.
    EXPECT_GT(form_->SeatMap()->SeatCount(), 500);
}

TEST_F(TicketOfficeShowFormTest, TheFilterRefusesSeatsOfKindsNotGranted) {
    OpenAs("zhangw");  // neither creator nor venue; reserve kinds E, K, W
    const std::int64_t ordinary = FreeSeatOfKind("N"), venue = FreeSeatOfKind("Z"), reserved = FreeSeatOfKind("E"),
                       venueReserve = FreeSeatOfKind("C");
    ASSERT_GT(ordinary, 0);
    ASSERT_GT(venue, 0);
    ASSERT_GT(reserved, 0);
    ASSERT_GT(venueReserve, 0);
    auto* map = form_->SeatMap();
    // IsSeatOffered reports whether the map's filter lets a seat be picked; for this user kinds N
    // and E pass while Z and C do not.
    EXPECT_TRUE(map->IsSeatOffered(ordinary));
    EXPECT_TRUE(map->IsSeatOffered(reserved));
    EXPECT_FALSE(map->IsSeatOffered(venue));
    EXPECT_FALSE(map->IsSeatOffered(venueReserve));

    // A click on a seat the filter refuses selects nothing, so the count stays 0, and the two
    // offered seats then make it 2.
    Click(venue);
    EXPECT_EQ(map->GetSelectedCellCount(), 0);
    Click(ordinary);
    Click(reserved);
    EXPECT_EQ(map->GetSelectedCellCount(), 2);

    // Selected seats open the sale and the booking road.
    form_->UpdateActions();
    EXPECT_TRUE(form_->Module().actSaleUpdate(false));
    EXPECT_TRUE(form_->actSale()->isEnabled());
    EXPECT_TRUE(form_->actBook()->isEnabled());

    // The venue's group is offered the venue seats.
    delete form_;
    // Calling SetUp again builds a fresh form and reinstalls the scripted screens; the seat code
    // found on the first form is reused because both load the same demo product and section.
    SetUp();
    OpenAs("wangjg");
    // A user of the venue's group is offered the seat of kind Z that the first user was refused.
    EXPECT_TRUE(form_->SeatMap()->IsSeatOffered(venue));
}

TEST_F(TicketOfficeShowFormTest, GatheringTheMapsSelectionGivesTheSeatDelta) {
    OpenAs("zhangw");
    const std::int64_t a = FreeSeatOfKind("N"), b = FreeSeatOfKind("E");
    ASSERT_GT(b, 0);
    Click(a);
    Click(b);
    ASSERT_EQ(form_->SeatMap()->GetSelectedCellCount(), 2);
    // GatherSelectedSeat writes the map's selection into cdsSeat, leaving one modified row per
    // selected seat in the dataset's delta.
    form_->SeatMap()->GatherSelectedSeat();

    const platform::DataPacket delta = form_->Module().cdsSeat.Delta();
    // Field positions are looked up once by name and then used as indexes into each row's values.
    const int code = delta.FieldIndex("SEATCODE"), order = delta.FieldIndex("ORDERCODE"),
              status = delta.FieldIndex("STATUS"), selected = delta.FieldIndex("SELECTED");
    std::set<std::int64_t> seats;
    for (const auto& row : delta.rows) {
        // Only rows of the Modified kind are checked; rows of any other kind in the delta are
        // skipped.
        if (row.kind != platform::RowKind::Modified) continue;
        seats.insert(row.values[static_cast<std::size_t>(code)].GetInt());
        // Each gathered seat is marked with order code TempCode, status B and selected Y.
        EXPECT_EQ(row.values[static_cast<std::size_t>(order)].GetString(), "TempCode");
        EXPECT_EQ(row.values[static_cast<std::size_t>(status)].GetString(), "B");
        EXPECT_EQ(row.values[static_cast<std::size_t>(selected)].GetString(), "Y");
    }
    // Comparing sets proves that exactly the two clicked seats changed, whatever the row order in
    // the delta.
    EXPECT_EQ(seats, (std::set<std::int64_t>{a, b}));

    // Clearing and refreshing drop the selection and the changes.
    form_->actClearSelected()->trigger();
    EXPECT_EQ(form_->SeatMap()->GetSelectedCellCount(), 0);
    form_->actRefreshSeat()->trigger();
    EXPECT_EQ(form_->Module().cdsSeat.ChangeCount(), 0);
    EXPECT_TRUE(form_->SeatMap()->IsSeatOffered(a));
}

TEST_F(TicketOfficeShowFormTest, ShowingOpensTheRealSearchAndCancellingItClosesTheForm) {
    // Unlike the other tests, this one puts the module back on the form's real screens, so showing
    // the form opens the real search dialog modally.
    form_->Module().SetScreens(&form_->Screens());
    form_->SnapIn().SetContext(demo_.ContextOf("zhangw"));
    std::string seenTitle, seenAction;
    // Polls until the search stands modally on the screen, then cancels it.
    QTimer poll;
    // Fires every 5 ms inside whatever event loop is running; until the active modal widget is the
    // search form it returns, then it stops polling, records title and action name and rejects the
    // dialog.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* search = qobject_cast<TUITicketOfficeSearchShow*>(QApplication::activeModalWidget());
        if (!search) return;
        poll.stop();
        seenTitle = search->windowTitle().toStdString();
        seenAction = search->ActionName();
        search->reject();
    });
    poll.start(5);
    form_->show();
    // Waits up to 10 seconds while processing events; rejecting the search must end with the form
    // hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), 10000);
    EXPECT_EQ(seenAction, "售票和预定");
    EXPECT_FALSE(seenTitle.empty());
    EXPECT_FALSE(form_->isVisible());
    // Cancelling the search leaves the module without a product code.
    EXPECT_TRUE(form_->Module().ProductCode().empty());
}


// --- the three small windows inside the form ---------------------------------------

QColor LevelQColor(const char* level) {
    // The packed value holds red in the low byte, green in the next and blue in the third; for
    // example 0x00FF00 unpacks to QColor(0, 255, 0), which can then be compared with grabbed
    // pixels.
    const std::uint32_t bgr = LevelColorOf(level).value();
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>(bgr >> 16));
}

TEST_F(TicketOfficeShowFormTest, TheFormMakesTheThreeWindowsInsideItselfHidden) {
    // Each embedded window must be a child widget of the form rather than a top-level window, with
    // the caption, size and stay-on-top flag from this table, and hidden until asked for.
    const struct {
        TEmbeddedWindow* window;
        const char* caption;
        int width, height;
        bool onTop;
    } cases[] = {
        {form_->UITicketOfficeSalePoliciesBySuite(), "套票政策", 300, 310, true},
        {form_->UIProductChildPolicy(), "儿童政策", 300, 98, false},
        {form_->UITicketOfficeSectionPIC(), "分区示意图", 408, 327, true},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.window, nullptr) << c.caption;
        EXPECT_EQ(c.window->parentWidget(), form_) << c.caption;
        EXPECT_FALSE(c.window->isWindow()) << c.caption;
        EXPECT_EQ(c.window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.window->size(), QSize(c.width, c.height)) << c.caption;
        EXPECT_EQ(c.window->StaysOnTop(), c.onTop) << c.caption;
        EXPECT_TRUE(c.window->isHidden()) << c.caption;
    }
}

TEST_F(TicketOfficeShowFormTest, ThePackageWindowPaintsOneBoxPerLineInTheLevelsColour) {
    form_->show();
    // Three lines, the first and third of level A; the window goes to x 1100, y 30 with height
    // 110, while its width stays at 300 as the geometry check shows.
    form_->PolicyWindows().ShowSuitePolicies({"A=该颜色票购买3张", "B=该颜色票购买3张", "A=该颜色票购买3张"}, 1100, 30,
                                             110);
    auto* window = form_->UITicketOfficeSalePoliciesBySuite();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(1100, 30, 300, 110));
    QApplication::processEvents();
    // Grabbing the client paints it offscreen; logical coordinates are scaled by the device pixel
    // ratio so the same probe points hold on high-DPI screens.
    const QImage image = window->Client()->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    auto pixel = [&](int x, int y) { return image.pixelColor(static_cast<int>(x * dpr), static_cast<int>(y * dpr)); };
    // Inside the boxes of lines 0, 1 and 2, and their edges.
    EXPECT_EQ(pixel(5, 10), LevelQColor("A"));
    EXPECT_EQ(pixel(44, 24), LevelQColor("A"));
    EXPECT_EQ(pixel(20, 40), LevelQColor("B"));
    EXPECT_EQ(pixel(20, 65), LevelQColor("A"));
    // Right and bottom edges stay outside, and the gaps between boxes stay clear.
    EXPECT_NE(pixel(45, 15), LevelQColor("A"));
    EXPECT_NE(pixel(20, 25), LevelQColor("A"));
    EXPECT_NE(pixel(20, 34), LevelQColor("B"));
    EXPECT_NE(pixel(4, 15), LevelQColor("A"));
}

TEST_F(TicketOfficeShowFormTest, TheChildWindowShowsItsTextInRedBold) {
    form_->show();
    // The window's top-left goes to the given point (1100, 30), as checked below.
    form_->PolicyWindows().ShowChildPolicy("1.2米以下儿童谢绝入场", 1100, 30);
    auto* window = form_->UIProductChildPolicy();
    // The label takes the text when the window paints.
    window->grab();
    QLabel* label = window->QORLabelChildPolicy();
    EXPECT_EQ(label->objectName(), "QORLabelChildPolicy");
    EXPECT_EQ(label->text(), QStringLiteral("1.2米以下儿童谢绝入场"));
    EXPECT_EQ(label->pos(), QPoint(16, 24));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().pixelSize(), 16);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(window->pos(), QPoint(1100, 30));
    form_->PolicyWindows().HideChildPolicy();
    EXPECT_TRUE(window->isHidden());
}

TEST_F(TicketOfficeShowFormTest, ClosingTheSectionPictureClearsTheShownFlag) {
    form_->show();
    auto* window = form_->UITicketOfficeSectionPIC();
    // The flag is set by hand so the test can see that the window's own close button resets it,
    // letting a later toggle start from closed.
    form_->Module().SetSectionPictureShown(true);
    window->show();
    ASSERT_TRUE(window->isVisible());
    auto* close = window->findChild<QToolButton*>("CloseButton");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(form_->Module().SectionPictureShown());
    // The image fills the window's client area, stretched.
    QLabel* image = window->Image1();
    EXPECT_EQ(image->objectName(), "Image1");
    EXPECT_TRUE(image->hasScaledContents());
}

TEST_F(TicketOfficeShowFormTest, TheSectionPictureComesPlainOrEncipheredAndTheButtonTogglesIt) {
    // The temporary folder stands as the program directory; the Restore guard resets it to empty
    // when the test leaves, even through a failed ASSERT.
    testing::TempDir program;
    SetProgramDirForTesting(program.Path());
    testing::CopyDemoImages(program.Path());
    struct Restore {
        ~Restore() { SetProgramDirForTesting(""); }
    } restore;
    // The plain PNG copied into the images folder is the reference image for both the plain and
    // the enciphered picture.
    const QImage plain(QString::fromStdString(program.Path() + "/images/hall_plan.png"));
    ASSERT_FALSE(plain.isNull());

    // backPic is the picture name the scripted section chooser reports for the chosen section.
    screens_.backPic = "hall_plan.png";
    OpenAs("zhangw");
    form_->show();
    QApplication::processEvents();
    auto* window = form_->UITicketOfficeSectionPIC();
    auto* button = form_->findChild<QPushButton*>("btnShowSectionPIC");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("分区图"));
    EXPECT_FALSE(window->isVisible());  // ShowMAPKPIC is "N" without the settings file
    form_->UpdateActions();
    ASSERT_TRUE(button->isEnabled());
    // Converting to the reference's format first means only pixel values are compared, not storage
    // format.
    EXPECT_EQ(window->Image1()->pixmap().toImage().convertToFormat(plain.format()), plain);

    // The button toggles: show, hide, show; closing through the window's own button then leaves
    // SectionPictureShown false, so the next click shows it again.
    button->click();
    EXPECT_TRUE(window->isVisible());
    button->click();
    EXPECT_FALSE(window->isVisible());
    button->click();
    QTest::mouseClick(window->findChild<QToolButton*>("CloseButton"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(form_->Module().SectionPictureShown());
    button->click();
    EXPECT_TRUE(window->isVisible());

    // Under "Y" the balcony's enciphered picture shows with the section.
    form_->Module().SetShowMapPicture("Y");
    screens_.backPic = "hall_plan.pic";
    screens_.sections.push_back("H2");
    // With ShowMapPicture set to Y, choosing a section shows the picture at once, and the .pic
    // file must yield the same pixels as the PNG.
    form_->actSelectSection()->trigger();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Image1()->pixmap().toImage().convertToFormat(plain.format()), plain);

    // No picture for the next section: closed, the button off.
    screens_.backPic = "arena.jpg";
    screens_.sections.push_back("H1");
    // For this section and picture name the window ends closed, and UpdateActions then disables
    // the toggle button.
    form_->actSelectSection()->trigger();
    form_->UpdateActions();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(button->isEnabled());
}

TEST(TicketOfficeShowSettingsTest, ShowMAPKPICIsReadFromTheSettingsBesideTheProgram) {
    qor::platform::testing::EnsureApplication();
    testing::TempDir program;
    SetProgramDirForTesting(program.Path());
    struct Restore {
        ~Restore() { SetProgramDirForTesting(""); }
    } restore;
    // Each pair is the settings text, or null for no file, and the value the module must report; a
    // missing file or a missing key gives N.
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "N"},  // no file
        {"[Sections]\r\nShowMAPKPIC=Y\r\n", "Y"},
        {"[Sections]\r\nOther=1\r\n", "N"},
        {"[Sections]\r\nShowMAPKPIC=N\r\n", "N"},
    };
    for (const auto& [text, value] : cases) {
        // The file is removed before every case, so one case's file cannot leak into the next, and
        // the no-file case really has none.
        std::filesystem::remove(program.File("CONFIGURE.CONF"));
        if (text) testing::WriteBytes(program.File("CONFIGURE.CONF"), text);
        // A fresh form per case reads the settings at construction; the stack form is destroyed at
        // the end of each iteration.
        TUITicketOfficeShow form;
        EXPECT_EQ(form.Module().ShowMapPicture(), value) << (text ? text : "no file");
    }
}

// The repair button exists but stays hidden after UpdateActions while the repair-sale action is
// enabled; module and form share one ticket face, which stays hidden.
TEST_F(TicketOfficeShowFormTest, TheReprintAndTheHiddenRepairButtonAreThere) {
    OpenAs("zhangw");
    auto* reprint = form_->findChild<QPushButton*>("btnAgainPrintInfo");
    auto* repair = form_->findChild<QPushButton*>("BtnRep");
    ASSERT_NE(reprint, nullptr);
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(reprint->text(), QStringLiteral("重打小票"));
    EXPECT_EQ(repair->text(), QStringLiteral("修复正在打印"));
    form_->show();
    form_->UpdateActions();
    EXPECT_TRUE(repair->isHidden());
    EXPECT_TRUE(form_->actrepSale()->isEnabled());
    EXPECT_EQ(form_->Module().TicketFace(), form_->tf());
    EXPECT_EQ(form_->tf()->PrinterName(), "BOCA-2");
    EXPECT_TRUE(form_->tf()->isHidden());
}

TEST_F(TicketOfficeShowFormTest, ChoosingTheTraviataOnTheDemoPlacesBothWindowsAtTheRightEdge) {
    OpenAs("zhangw");
    auto* suite = form_->UITicketOfficeSalePoliciesBySuite();
    auto* child = form_->UIProductChildPolicy();
    EXPECT_FALSE(suite->isHidden());
    // The demo gives six package lines and the window takes 25 pixels per line plus 35: 6 * 25 +
    // 35 = 185 high at y 30, flush with the right edge.
    EXPECT_EQ(suite->geometry(), QRect(form_->width() - 300, 30, 300, 6 * 25 + 35));
    EXPECT_EQ(suite->SuitePolicyText().size(), 6u);
    EXPECT_FALSE(child->isHidden());
    // The child window sits right below the package window, at y 30 + 185 = 215.
    EXPECT_EQ(child->pos(), QPoint(form_->width() - 300, 6 * 25 + 35 + 30));
    EXPECT_EQ(child->ChildPolicyText(), "1.2米以下儿童谢绝入场");
}

// Every seat's square on the map now, in widget coordinates.
std::vector<QRectF> SeatSquares(TUITicketOfficeShow& form) {
    std::vector<QRectF> squares;
    auto& seats = form.Module().cdsSeat;
    for (seats.First(); !seats.Eof(); seats.Next()) {
        const QRectF r = form.SeatMap()->SeatRect(seats.FieldByName("SEATCODE").AsLargeInt());
        if (!r.isEmpty()) squares.push_back(r);
    }
    return squares;
}

void ShowAt1600x1000(TUITicketOfficeShow& form) {
    form.show();
    QApplication::processEvents();
    // Any maximised state is cleared first so the resize takes effect; each processEvents lets the
    // layout and the policy windows follow.
    form.setWindowState(Qt::WindowNoState);
    form.resize(1600, 1000);
    QApplication::processEvents();
}

TEST_F(TicketOfficeShowFormTest, TheMapKeepsLegendAndSeatsClearOfThePolicyWindowsAndDrawsTheirColours) {
    OpenAs("zhangw");
    ShowAt1600x1000(*form_);
    platform::TQORSeatMapCompositeShow& map = *form_->SeatMap();
    for (QWidget* window : {static_cast<QWidget*>(form_->UITicketOfficeSalePoliciesBySuite()),
                            static_cast<QWidget*>(form_->UIProductChildPolicy())}) {
        ASSERT_TRUE(window->isVisible());
        EXPECT_EQ(window->x(), form_->width() - 300) << "still at the right edge after the resize";
        // The window's top-left is mapped from form to map coordinates; it must lie inside the
        // strip the map reserves on its right, and every seat square below must end before that
        // strip.
        const QRect over(map.mapFrom(form_, window->geometry().topLeft()), window->size());
        EXPECT_GE(over.left(), map.width() - map.RightReserve()) << "the window lies in the reserved strip";
    }
    for (const QRectF& square : SeatSquares(*form_)) ASSERT_LT(square.right(), map.width() - map.RightReserve());
    // One palette: the map's levels in the package window's colours.
    for (const char* level : {"A", "D", "H", "J", "N"}) EXPECT_EQ(map.LevelColor(level), LevelQColor(level)) << level;
    // The demo's marks restate the prices: each level once with its price once.
    const std::vector<QString> legend = map.LegendTexts();
    // Legend entries come in level order with the price once per level, so level N sits at index
    // 11.
    EXPECT_EQ(legend.at(0), "A 1280元 VIP");
    EXPECT_EQ(legend.at(1), "B 980元");
    EXPECT_EQ(legend.at(11), "N 80元 学生");

    // No windows, no strip.
    form_->PolicyWindows().HideSuitePolicies();
    form_->PolicyWindows().HideChildPolicy();
    EXPECT_EQ(map.RightReserve(), 0);
}

TEST_F(TicketOfficeShowFormTest, FloorCaptionsOfTheArenaCoverNoSeatAtAnyZoom) {
    TProductChoice arena;
    arena.ProductCode = "P0000009";
    arena.FullProductName = "东方体育馆 - 2024巡回演唱会·杭州站";
    arena.PlaceGroupCode = "DF001";
    arena.OwnerGroupCode = "TC001";
    arena.Rights = TProductRights::All();
    // The arena product is opened by a user of the venue's group on section A1.
    form_->SnapIn().SetContext(demo_.ContextOf("wangjg"));
    screens_.choices.push_back(arena);
    screens_.sections.push_back("A1");
    form_->actSelectProduct()->trigger();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    ShowAt1600x1000(*form_);
    platform::TQORSeatMapCompositeShow& map = *form_->SeatMap();
    std::set<std::string> shown;
    for (double zoom : {1.0, 1.5, 2.5, 4.0}) {
        // Refitting before each zoom keeps zoom levels from compounding; every zoom is centred on
        // the map's middle.
        map.FitToSection();
        map.ZoomBy(zoom, QPointF(map.rect().center()));
        const std::vector<QRectF> squares = SeatSquares(*form_);
        // Every floor caption's box must miss every seat square at each zoom, and across all zooms
        // each of the three captions must have been shown.
        for (const auto& [text, box] : map.FloorCaptionRects()) {
            shown.insert(text.toStdString());
            for (const QRectF& square : squares)
                ASSERT_FALSE(square.intersects(box)) << text.toStdString() << " covers a seat at zoom " << zoom;
        }
    }
    EXPECT_EQ(shown, (std::set<std::string>{"一层看台", "二层看台", "内场"}));
}

// While a cart is open the single sale, booking and repair are not offered;
// the cart form offers what is still to pay; a main form that goes with a
// cart open frees the cart's seats on the server.
TEST_F(TicketOfficeShowFormTest, AnOpenCartTakesTheSingleSaleAwayAndGoesWithTheForm) {
    OpenAs("zhangw");
    // Loads the sale privileges that the batch action relies on.
    form_->Module().GetRKSalePrivilege();
    // The scripted batch form opens no dialog: it sets the order's receivables to 380 and shows
    // the cart only when adding the order to the list succeeds.
    screens_.onBatchForm = [](TCDTicketOfficeShow& m) {
        TQORClientDataSet& order = TicketOfficeShowImpl->OrderData();
        order.Edit();
        order.FieldByName("RECEIVABLES").SetAsFloat(380);
        order.Post();
        if (m.AddToOrderList(order.Data(), "")) m.ShowCartAfterAdd();
    };
    Click(FreeSeatOfKind("N"));
    form_->UpdateActions();
    ASSERT_TRUE(form_->actSale()->isEnabled());
    ASSERT_TRUE(form_->actBatch()->isEnabled());
    // Before a cart exists, the batch action is offered but the batch-show action is not.
    EXPECT_FALSE(form_->actBatchShow()->isEnabled());
    form_->actBatch()->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    TUITicketOfficeShoppingCardShow& cart = *form_->UITicketOfficeShoppingCardShow();
    ASSERT_TRUE(cart.isVisible());
    const std::string cartCode = cart.CartCode();
    ASSERT_FALSE(cartCode.empty());
    EXPECT_EQ(cart.lblBatchCode->text().toStdString(), cartCode);

    // With the cart open, picking another seat offers only batch and batch-show; single sale,
    // booking and repair are withheld.
    Click(FreeSeatOfKind("N"));
    form_->UpdateActions();
    EXPECT_FALSE(form_->actSale()->isEnabled());
    EXPECT_FALSE(form_->actBook()->isEnabled());
    EXPECT_FALSE(form_->actrepSale()->isEnabled());
    EXPECT_TRUE(form_->actBatch()->isEnabled());
    EXPECT_TRUE(form_->actBatchShow()->isEnabled());

    ASSERT_GE(cart.DBLCB_PayMode->currentIndex(), 0);
    // Paying 100 of the 380 and then clicking the pay mode again makes the amount field show what
    // is left: 380 - 100 = 280.
    cart.edtRealPrice->setText("100");
    cart.btnPayOK->click();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    cart.DBLCB_PayModeClick();
    EXPECT_EQ(cart.edtRealPrice->text().toStdString(), "280");

    // Deleting the form with the cart open releases the cart on the server, whose batch row then
    // reads status C; form_ is nulled so TearDown's delete does nothing.
    delete form_;
    form_ = nullptr;
    platform::TClientDataSet rows("rows");
    rows.SetData(demo_.Connection().GetData(demo_.ContextOf("zhangw"),
                                            "SELECT BATCHSTATUS FROM QOR_ORDER_BATCH WHERE BATCHCODE = ?", {cartCode}));
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName("BATCHSTATUS").AsString(), "C");
}

// A main form that goes with a cart the server will not free tells the clerk
// so, and goes all the same.
TEST(TicketOfficeShowCartRelease, ARefusedReleaseAtDestructionIsShown) {
    qor::platform::testing::EnsureApplication();
    struct Case {
        const char* name;
        int answer;
        bool raises;
        std::vector<platform::DialogRecord> shown;
    };
    const platform::DialogRecord refused{platform::DialogKind::Error,
                                         "购物车--01B0000007 清空失败，请与管理员联系！", "错误"};
    const Case cases[] = {
        {"released", 1, false, {}},
        {"refused", 0, false, {refused}},
        {"raises", 1, true, {refused}},
    };
    // Each case sets how the recording server answers ReleaseBatch: 1 releases, 0 refuses, and a
    // failing call counts as refused, so the error dialog is expected in the last two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScopedRecordingServer server;
        server->AnswerValue("ReleaseBatch", c.answer);
        if (c.raises) server->Fail("ReleaseBatch");
        auto dialogs = std::make_shared<platform::RecordingDialogService>();
        platform::ScopedDialogService scoped(dialogs);
        auto* form = new TUITicketOfficeShow;
        form->SnapIn().SetContext(testing::MakeContext("zhangw", "BO001", "C", "TC001"));
        // A batch code set directly is enough for destruction to try the release; no product or
        // seat is loaded.
        form->UITicketOfficeShoppingCardShow()->SetBatchCode("01B0000007");
        delete form;
        EXPECT_EQ(dialogs->Records(), c.shown);
        // ReleaseBatch must be called exactly once per destruction, with the cart code as its
        // second argument.
        const auto calls = server->CallsOf("ReleaseBatch");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args[1], "01B0000007");
    }
}

// Two performances into one cart through the real batch sale form: the cart
// code of the first reply carries the second order, the cart form shows both
// and their totals, and the server holds every seat under that cart.
TEST_F(TicketOfficeShowFormTest, TwoPerformancesGoIntoOneCartThroughTheBatchForm) {
    OpenAs("zhangw");
    form_->Module().GetRKSalePrivilege();
    int formsPut = 0;
    screens_.onBatchForm = [&](TCDTicketOfficeShow& m) {
        // A zero-delay shot runs inside the modal loop of the real batch form that
        // ShowSaleBatchForm opens, presses its to-cart button and counts that the form was there.
        QTimer::singleShot(0, [&] {
            ASSERT_NE(UITicketOfficeBatchShow, nullptr);
            ++formsPut;
            UITicketOfficeBatchShow->btnToShoppingCart->click();
        });
        form_->Screens().ShowSaleBatchForm(m);
    };
    // Picks the first two free seats of kind N, clicks them and runs the batch action; it runs
    // once per performance.
    const auto sellTwo = [&] {
        auto& seats = form_->Module().cdsSeat;
        std::vector<std::int64_t> two;
        for (seats.First(); !seats.Eof() && two.size() < 2; seats.Next())
            if (seats.FieldByName("KIND").AsString() == "N" && seats.FieldByName("STATUS").AsString() == "F")
                two.push_back(seats.FieldByName("SEATCODE").AsLargeInt());
        ASSERT_EQ(two.size(), 2U);
        for (const std::int64_t seat : two) Click(seat);
        form_->UpdateActions();
        ASSERT_TRUE(form_->actBatch()->isEnabled());
        form_->actBatch()->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    };
    sellTwo();
    ASSERT_EQ(formsPut, 1);
    TUITicketOfficeShoppingCardShow& cart = *form_->UITicketOfficeShoppingCardShow();
    ASSERT_TRUE(cart.isVisible());
    const std::string cartCode = cart.CartCode();
    ASSERT_FALSE(cartCode.empty());
    // The cart's total after the first order, compared below against the total after the second.
    const double firstDue = form_->Module().BatchReceivables();
    EXPECT_GT(firstDue, 0);

    TProductChoice swanLake = Traviata();
    swanLake.ProductCode = "P0000002";
    swanLake.ProductName = "芭蕾舞剧《天鹅湖》";
    screens_.choices.push_back(swanLake);
    screens_.sections.push_back("H1");
    // Choosing another product while the cart is open: the second order joins the same cart code
    // instead of opening a new one.
    form_->actSelectProduct()->trigger();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    sellTwo();
    ASSERT_EQ(formsPut, 2);
    EXPECT_TRUE(cart.isVisible());
    EXPECT_EQ(cart.CartCode(), cartCode);
    EXPECT_EQ(TicketOfficeShowImpl->BatchCode(), cartCode);

    TCDTicketOfficeShow& m = form_->Module();
    // Two orders with two seats each give four seats, and the cart total equals the sum of the
    // orders' receivables.
    ASSERT_EQ(m.cdsOrderList.RecordCount(), 2);
    EXPECT_EQ(m.BatchSeat(), 4);
    std::set<std::string> products, orders;
    double sum = 0;
    for (m.cdsOrderList.First(); !m.cdsOrderList.Eof(); m.cdsOrderList.Next()) {
        products.insert(m.cdsOrderList.FieldByName("PRODUCTCODE").AsString());
        orders.insert(m.cdsOrderList.FieldByName("ORDERCODE").AsString());
        sum += m.cdsOrderList.FieldByName("RECEIVABLES").AsFloat();
    }
    EXPECT_EQ(products, (std::set<std::string>{"P0000001", "P0000002"}));
    EXPECT_DOUBLE_EQ(m.BatchReceivables(), sum);
    EXPECT_GT(m.BatchReceivables(), firstDue);
    EXPECT_EQ(cart.edtRealPrice->text().toDouble(), m.BatchReceivables()) << "the showing form's amount follows the cart";

    platform::TClientDataSet rows("rows");
    // The join yields one row per seat held under the cart's orders: four rows, each order status
    // N and seat status B, over the same orders as the cart list.
    rows.SetData(demo_.Connection().GetData(
        demo_.ContextOf("zhangw"),
        "SELECT o.ORDERCODE, o.ORDERSTATUS, s.STATUS FROM QOR_ORDER_SHOW o JOIN QOR_SEAT_SHOW s "
        "ON s.ORDERCODE = o.ORDERCODE WHERE o.BATCHCODE = ?",
        {cartCode}));
    ASSERT_EQ(rows.RecordCount(), 4);
    std::set<std::string> held;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        held.insert(rows.FieldByName("ORDERCODE").AsString());
        EXPECT_EQ(rows.FieldByName("ORDERSTATUS").AsString(), "N");
        EXPECT_EQ(rows.FieldByName("STATUS").AsString(), "B");
    }
    EXPECT_EQ(held, orders);
}

// A cart order edited through the real edit dialog: a free discount typed and
// confirmed reprices the order in the cart, a cancelled edit leaves it; the
// cart form's member-card choice reaches the stored-value check.
TEST_F(TicketOfficeShowFormTest, TheEditDialogRepricesTheCartOrderAndCancelLeavesIt) {
    OpenAs("zhangw");
    form_->Module().GetRKSalePrivilege();
    screens_.onBatchForm = [&](TCDTicketOfficeShow& m) {
        QTimer::singleShot(0, [] { UITicketOfficeBatchShow->btnToShoppingCart->click(); });
        form_->Screens().ShowSaleBatchForm(m);
    };
    auto& seats = form_->Module().cdsSeat;
    std::vector<std::int64_t> two;
    // Two free seats of kind N at price level A, so both carry the same price and the expected
    // total is twice one discounted price.
    for (seats.First(); !seats.Eof() && two.size() < 2; seats.Next())
        if (seats.FieldByName("KIND").AsString() == "N" && seats.FieldByName("STATUS").AsString() == "F" &&
            seats.FieldByName("PRICELEVEL").AsString() == "A")
            two.push_back(seats.FieldByName("SEATCODE").AsLargeInt());
    for (const std::int64_t seat : two) Click(seat);
    form_->UpdateActions();
    form_->actBatch()->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    TCDTicketOfficeShow& m = form_->Module();
    ASSERT_TRUE(m.CartOpen());
    TUITicketOfficeShoppingCardShow& cart = *form_->UITicketOfficeShoppingCardShow();
    const double due = m.BatchReceivables();
    // The price is read from the discount dataset's current record before any edit.
    const double price = m.cdsDiscount()->FieldByName("PRICE").AsFloat();
    ASSERT_GT(price, 0);

    // Queues a handler that, once the grid double-click opens the edit dialog, types the discount
    // and presses the button given by member pointer; reached proves the dialog opened.
    const auto edit = [&](const char* discount, QPushButton* TUITicketOfficeBatchOrderShow::*button) {
        bool reached = false;
        QTimer::singleShot(0, [&] {
            TUITicketOfficeBatchOrderShow* d = UITicketOfficeBatchOrderShow;
            ASSERT_NE(d, nullptr);
            reached = true;
            EXPECT_EQ(d->windowTitle().toStdString(), "修改订单销售政策");
            EXPECT_FALSE(d->lcbSaleClass->currentText().isEmpty()) << "the order's policy is shown";
            d->EdtDiscount->selectAll();
            QTest::keyClicks(d->EdtDiscount, discount);
            (d->*button)->click();
        });
        cart.DBGrid1DblClick();
        QApplication::processEvents();
        EXPECT_TRUE(reached);
    };
    // Button2 leaves the order as it was, so the total is unchanged.
    edit("50", &TUITicketOfficeBatchOrderShow::Button2);
    EXPECT_DOUBLE_EQ(m.BatchReceivables(), due);
    // Typed "-+50" is taken as a 50 discount: with a price of 100 each seat costs 50 before
    // RoundPrice, 100 for the two.
    edit("-+50", &TUITicketOfficeBatchOrderShow::Button1);
    ASSERT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    EXPECT_DOUBLE_EQ(m.BatchReceivables(), 2 * RoundPrice(price * 50 / 100, m.PostTicketPrice_Sort()));
    EXPECT_EQ(cart.edtRealPrice->text().toDouble(), m.BatchReceivables());
    EXPECT_EQ(m.cdsDiscount()->FieldByName("DISCOUNT").AsInteger(), 50);

    // The member card chosen in the cart form without a stored-value member is refused.
    cart.DBLCB_PayMode->setCurrentIndex(cart.DBLCB_PayMode->findData("M"));
    ASSERT_GE(cart.DBLCB_PayMode->currentIndex(), 0);
    m.CartMemberIDText.clear();
    EXPECT_FALSE(m.CheckFeesMemberByBatch());
    EXPECT_EQ(dialogs_->Last().text, "不是有效的储值会员，请选择其它的支付方式！");

    // The cart's receipt lands in the form's hidden memo.
    testing::TempDir work;
    {
        ::setenv(platform::kSpoolDirVariable, work.File("spool").c_str(), 1);
        struct Back {
            std::filesystem::path cwd = std::filesystem::current_path();
            ~Back() {
                std::filesystem::current_path(cwd);
                ::unsetenv(platform::kSpoolDirVariable);
            }
        } back;
        std::filesystem::current_path(work.Path());
        m.CartMemberName = "李明";
        m.printexpensedetailPLNQW();
    }
    // The same receipt text is also put in the cart form's memo.
    const QString memo = cart.mmo1->toPlainText();
    EXPECT_TRUE(memo.startsWith(QStringLiteral("   欢迎购票\n"))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(QStringLiteral("会员姓名: 李明"))) << memo.toStdString();
    EXPECT_TRUE(std::filesystem::exists(work.File("MemberOrderInfo.txt")));
}

}  // namespace
}  // namespace qor
