// The search form and the introduction form, offscreen, over the demo theatre.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEngineView>
#include <set>

#include "BoxOfficeTestSupport.h"
#include "Clock.h"
#include "DataSetTableModel.h"
#include "FakePeer.h"
#include "ProgramDir.h"
#include "QtTestApp.h"
#include "RecordingDialogService.h"
#include "UIProductInfoShow.h"
#include "UITicketOfficeSearchShow.h"

namespace qor {
namespace {

using platform::DialogKind;

// The web engine stops its own threads when the application is destroyed; an
// application left standing to the end of the process races them as it exits.
class ApplicationTeardown : public ::testing::Environment {
public:
    // gtest calls this once after the last test, so the application is destroyed while the process
    // is still running normally rather than during exit.
    void TearDown() override { delete qApp; }
};
// Registering at namespace scope hooks the environment in before the tests run. gtest takes
// ownership of the object passed to AddGlobalTestEnvironment.
[[maybe_unused]] const ::testing::Environment* const kApplicationTeardown =
    ::testing::AddGlobalTestEnvironment(new ApplicationTeardown);

// Every form test gets one application per suite, a fresh temporary program directory per test (so
// an INI file written there is what the forms read), and dialogs routed to a recorder instead of
// the screen.
class FormsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::platform::testing::EnsureApplication(); }
    void SetUp() override { SetProgramDirForTesting(dir_.Path()); }
    // Cleared so that no later code reads from this test's temporary directory after it is
    // removed.
    void TearDown() override { SetProgramDirForTesting(""); }

    testing::TempDir dir_;
    std::shared_ptr<platform::RecordingDialogService> dialogs_ = std::make_shared<platform::RecordingDialogService>();
    // Built from dialogs_, which is declared above it and therefore already constructed. Members
    // are destroyed in reverse order, so this scope ends before the recorder goes.
    platform::ScopedDialogService dialogScope_{dialogs_};
};

class SearchFormTest : public FormsTest {
protected:
    // A form for the operator, shown (which searches).
    std::unique_ptr<TUITicketOfficeSearchShow> Shown(const std::string& user) {
        auto form = std::make_unique<TUITicketOfficeSearchShow>();
        // The context must be set before show(), because showing the form runs the first search
        // with it.
        form->SnapIn().SetContext(demo_.ContextOf(user));
        form->SetActionName("售票和预定");
        form->show();
        // Lets the work queued by showing run before the test reads the grid.
        QApplication::processEvents();
        return form;
    }
    static int Rows(TUITicketOfficeSearchShow& f) { return f.ProductGrid()->model()->rowCount(); }
    static QString Cell(TUITicketOfficeSearchShow& f, int row, int column) {
        return f.ProductGrid()->model()->index(row, column).data().toString();
    }
    // Makes the row of that performance name current, as a click would.
    static int Select(TUITicketOfficeSearchShow& f, const QString& name) {
        for (int row = 0; row < Rows(f); ++row)
            if (Cell(f, row, 3) == name) {
                f.ProductGrid()->selectionModel()->setCurrentIndex(
                    f.ProductGrid()->model()->index(row, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return row;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    static QStringList Items(QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }

    testing::DemoServer demo_;
};

TEST_F(SearchFormTest, LayoutOfTheForm) {
    auto form = Shown("zhangw");
    EXPECT_EQ(form->windowTitle(), "演出售票 - 选择演出");
    QStringList labels;
    for (QLabel* l : form->findChildren<QLabel*>()) labels << l->text();
    for (const char* text : {"上演时间", "～", "所属剧场", "分类", "所属城市", "所属票务中心"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(form->RetrieveButton()->text(), "查询");
    EXPECT_EQ(form->ResetButton()->text(), "重置");
    EXPECT_EQ(form->Pages()->tabText(0), "演出查询");
    EXPECT_EQ(form->Pages()->tabText(1), "演出介绍");
    EXPECT_EQ(form->OkButton()->text(), "确定(&O)");
    EXPECT_TRUE(form->OkButton()->isDefault());
    EXPECT_EQ(form->CancelButton()->text(), "关闭");
    EXPECT_EQ(form->ProductIntroButton()->text(), "演出介绍(网页)");
    // The buttons must run left to right: web introduction, OK, then close.
    EXPECT_LT(form->ProductIntroButton()->x(), form->OkButton()->x());
    EXPECT_LT(form->OkButton()->x(), form->CancelButton()->x());
    // The venue is chosen in the lookup edit; the drop-down stays hidden.
    EXPECT_FALSE(form->PlaceDropDown()->isVisible());
    EXPECT_TRUE(form->PlaceEdit()->isEditable());

    QStringList headers;
    for (int c = 0; c < form->ProductGrid()->model()->columnCount(); ++c)
        headers << form->ProductGrid()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"剧场名称", "上演时间", "星期", "名称(中文)", "演出类别", "是否保存客户信息"}));
    EXPECT_EQ(form->ProductGrid()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(form->IntroNameEdit()->isReadOnly());
    EXPECT_TRUE(form->IntroText()->isReadOnly());
    // Every column is wide enough for its longest text.
    for (int c = 0; c < 5; ++c) {
        int widest = form->ProductGrid()->horizontalHeader()->fontMetrics().horizontalAdvance(headers[c]);
        for (int r = 0; r < Rows(*form); ++r)
            widest = std::max(widest, form->ProductGrid()->fontMetrics().horizontalAdvance(Cell(*form, r, c)));
        EXPECT_GE(form->ProductGrid()->columnWidth(c), widest) << headers[c].toStdString();
    }
}

TEST_F(SearchFormTest, ShowingListsTheOperatorsPerformances) {
    auto form = Shown("zhangw");
    EXPECT_TRUE(dialogs_->Empty()) << dialogs_->Last().text;
    // The first demo operator sees eight performances in the default date range.
    EXPECT_EQ(Rows(*form), 8);
    // Performance times must read as four-digit year, month, day, then hours and minutes.
    const QRegularExpression time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
    for (int r = 0; r < Rows(*form); ++r) {
        EXPECT_TRUE(time.match(Cell(*form, r, 1)).hasMatch()) << Cell(*form, r, 1).toStdString();
        EXPECT_TRUE(Cell(*form, r, 2).startsWith("星期")) << Cell(*form, r, 2).toStdString();
        EXPECT_FALSE(Cell(*form, r, 0).isEmpty());
        EXPECT_FALSE(Cell(*form, r, 4).isEmpty());
        EXPECT_TRUE(Cell(*form, r, 5) == "是" || Cell(*form, r, 5) == "否");
    }
    EXPECT_EQ(form->OwnerCodeBox()->itemText(0), "所有票务中心");
    EXPECT_EQ(form->OwnerCodeBox()->currentText(), "东方票务中心");
    const DateTimeParts today = DecodeDateTime(Today());
    const QDate from(today.year, today.month, today.day);
    EXPECT_EQ(form->FromDateEdit()->date(), from);
    // The default range runs from today to 30 days on. For example, if today is the 1st of a
    // 31-day month, the end date is the last day of that month.
    EXPECT_EQ(form->ToDateEdit()->date(), from.addDays(30));
    // The leading empty item stands for no city chosen.
    EXPECT_EQ(Items(form->CityBox()), (QStringList{"", "上海", "南京", "杭州"}));
    EXPECT_TRUE(form->OkButton()->isEnabled());
}

TEST_F(SearchFormTest, TheTicketCentreChoiceNarrowsTheList) {
    auto form = Shown("liuy");
    EXPECT_EQ(Rows(*form), 3);
    // Choosing one owner narrows three rows to two, and index 0 (all centres) brings all three
    // back.
    form->OwnerCodeBox()->setCurrentIndex(form->OwnerCodeBox()->findText("东方大剧院"));
    EXPECT_EQ(Rows(*form), 2);
    form->OwnerCodeBox()->setCurrentIndex(0);
    EXPECT_EQ(Rows(*form), 3);
    // The narrowing must not be left behind as a filter on the product dataset.
    EXPECT_EQ(form->Module().cdsProduct.Filter(), "");
}

TEST_F(SearchFormTest, OkRefusesWhatMayNotBeSoldAndTakesWhatMay) {
    auto form = Shown("zhangw");
    Select(*form, "京剧《霸王别姬》");
    QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    // The first performance is one the operator has no sale-and-booking right for. The form shows
    // a warning and stays open.
    EXPECT_EQ(dialogs_->Last(),
              (platform::DialogRecord{DialogKind::Warning, "您无权对本次演出进行“售票和预定”操作!", "警告"}));
    EXPECT_TRUE(form->isVisible());

    const int row = Select(*form, "歌剧《茶花女》");
    const QRect cell = form->ProductGrid()->visualRect(form->ProductGrid()->model()->index(row, 3));
    // The view takes a double click on the row it was pressed on.
    QTest::mouseClick(form->ProductGrid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(form->ProductGrid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(form->Choice().ProductCode, "P0000001");
    EXPECT_TRUE(form->Choice().Rights.CanSale);
    // rfind with start position 0 tests that the full name begins with the venue name and
    // separator.
    EXPECT_EQ(form->Choice().FullProductName.rfind("东方大剧院歌剧厅 - ", 0), 0u);
}

TEST_F(SearchFormTest, ASalePeriodThatIsNotANumberIsShownAndTheFormStaysUsable) {
    // A sale period that is not a number must be reported, naming both the key and the bad value.
    testing::WriteBytes(dir_.File("QORCLIENT.INI"), "[SALEPERIOD]\r\nSALEPERIOD=x3\r\n");
    auto form = Shown("zhangw");
    ASSERT_FALSE(dialogs_->Empty());
    const platform::DialogRecord shown = dialogs_->Last();
    EXPECT_EQ(shown.kind, DialogKind::Error);
    EXPECT_EQ(shown.caption, "错误");
    EXPECT_NE(shown.text.find("SALEPERIOD"), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("x3"), std::string::npos) << shown.text;
    EXPECT_TRUE(form->isVisible());
    // After the error the grid starts empty and OK is disabled. An explicit Retrieve still fills
    // the grid and enables OK.
    EXPECT_EQ(Rows(*form), 0);
    EXPECT_FALSE(form->OkButton()->isEnabled());

    QTest::mouseClick(form->RetrieveButton(), Qt::LeftButton);
    EXPECT_GT(Rows(*form), 0);
    EXPECT_TRUE(form->OkButton()->isEnabled());
}

TEST_F(SearchFormTest, TheIntroductionCanBeSwitchedOff) {
    testing::WriteBytes(dir_.File("QORCLIENT.INI"),
                       "[SALEPERIOD]\r\nSALEPERIOD=1\r\n[setProductIntro]\r\nShowProductIntro=N\r\n");
    auto form = Shown("zhangw");
    EXPECT_FALSE(form->ProductIntroButton()->isVisible());
    EXPECT_FALSE(form->Pages()->isTabVisible(1));

    // This second form is set up after the INI no longer has the switch, and it shows the
    // introduction again. The setting is therefore read per form, not once per process.
    auto other = std::make_unique<TUITicketOfficeSearchShow>();
    testing::WriteBytes(dir_.File("QORCLIENT.INI"), "[SALEPERIOD]\r\nSALEPERIOD=1\r\n");
    other->SnapIn().SetContext(demo_.ContextOf("zhangw"));
    other->show();
    EXPECT_TRUE(other->ProductIntroButton()->isVisible());
    EXPECT_TRUE(other->Pages()->isTabVisible(1));
}

TEST_F(SearchFormTest, ResetAsksAndEmptiesTheList) {
    auto form = Shown("zhangw");
    form->ToDateEdit()->setDate(form->ToDateEdit()->date().addDays(-20));
    // Answering No leaves all eight rows in place. Answering Yes empties the list, puts the end
    // date back to the start date plus 30 days (undoing the earlier 20-day cut) and clears the
    // venue.
    dialogs_->ScriptConfirm(platform::IDNO);
    QTest::mouseClick(form->ResetButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs_->Last().text, "您确定要重新选择查询条件吗？");
    EXPECT_EQ(Rows(*form), 8);

    dialogs_->ScriptConfirm(platform::IDYES);
    QTest::mouseClick(form->ResetButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(*form), 0);
    EXPECT_FALSE(form->OkButton()->isEnabled());
    EXPECT_EQ(form->ToDateEdit()->date(), form->FromDateEdit()->date().addDays(30));
    EXPECT_TRUE(form->PlaceEdit()->currentText().isEmpty());
}

TEST_F(SearchFormTest, CityAndVenueNarrowTheSearch) {
    auto form = Shown("wangjg");
    form->CityBox()->setCurrentIndex(form->CityBox()->findText("上海"));
    // Choosing a city limits the venue list to that city's venues.
    EXPECT_EQ(Items(form->PlaceEdit()), (QStringList{"东方大剧院小剧场", "东方大剧院歌剧厅"}));
    form->PlaceEdit()->setEditText("东方大剧院小");
    // Emitting editingFinished stands in for the clerk leaving the edit. The partial name is
    // completed to the full venue, and its code is written into the condition dataset.
    emit form->PlaceEdit()->lineEdit()->editingFinished();
    EXPECT_EQ(form->PlaceEdit()->currentText(), "东方大剧院小剧场");
    EXPECT_EQ(form->Module().cdsCondition.FieldByName("PLACECODE").AsString(), "DF002");
    QTest::mouseClick(form->RetrieveButton(), Qt::LeftButton);
    // The studio has no performance in the range.
    EXPECT_EQ(Rows(*form), 0);

    form->PlaceEdit()->setEditText("东方大剧院歌剧厅");
    emit form->PlaceEdit()->lineEdit()->editingFinished();
    QTest::mouseClick(form->RetrieveButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(*form), 8);
    // Another city clears the venue.
    form->CityBox()->setCurrentIndex(form->CityBox()->findText("杭州"));
    EXPECT_TRUE(form->PlaceEdit()->currentText().isEmpty());
    EXPECT_TRUE(form->Module().cdsCondition.FieldByName("PLACECODE").IsNull());
    // Changing the city empties both the venue text and PLACECODE, so a venue from another city
    // cannot stay in the search.
    EXPECT_EQ(Items(form->PlaceEdit()), (QStringList{"东方体育馆"}));
}

TEST_F(SearchFormTest, TheIntroductionTabFollowsTheCurrentRow) {
    auto form = Shown("zhangw");
    Select(*form, "芭蕾舞剧《天鹅湖》");
    EXPECT_EQ(form->IntroNameEdit()->text(), "芭蕾舞剧《天鹅湖》");
    EXPECT_TRUE(form->IntroText()->toPlainText().startsWith("柴可夫斯基"));
    Select(*form, "歌剧《茶花女》");
    EXPECT_EQ(form->IntroNameEdit()->text(), "歌剧《茶花女》");
}

TEST_F(SearchFormTest, TheWebIntroductionOpensForTheCurrentRow) {
    std::vector<QUrl> opened;
    // The opener stands in for the web engine, so the test sees every address the form would load.
    TUIProductInfoShow::SetUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
    auto form = Shown("zhangw");
    Select(*form, "歌剧《茶花女》");
    QString title, name;
    // Queued before the click, this timer runs from the event loop that the introduction form runs
    // while open. It reads the form and then closes it, so the click can return.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(UIProductInfoShow, nullptr);
        title = UIProductInfoShow->windowTitle();
        name = UIProductInfoShow->NameEdit()->text();
        QTest::mouseClick(UIProductInfoShow->CloseButton(), Qt::LeftButton);
    });
    QTest::mouseClick(form->ProductIntroButton(), Qt::LeftButton);
    // Cleared before `opened` goes out of scope, because the opener captures it by reference.
    TUIProductInfoShow::SetUrlOpener(nullptr);
    // Closing the introduction form clears the global pointer to it.
    EXPECT_EQ(UIProductInfoShow, nullptr);
    EXPECT_EQ(title, "演出介绍(中文)");
    EXPECT_EQ(name, "歌剧《茶花女》");
    // Only the Chinese address is opened, once, when the form is shown.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "http://www.orient-theatre.invalid/traviata");
}

// Every introduction of the demo, opened the way a clerk does, in both
// languages: the embedded browser is handed nothing that leaves the till.
TEST_F(SearchFormTest, NoDemoIntroductionSendsTheTillToAnOutsideHost) {
    std::vector<QUrl> opened;
    TUIProductInfoShow::SetUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
    int forms = 0;
    // Walks every row for three demo operators. Each row's introduction is opened, switched to
    // English and back, and then closed.
    for (const char* user : {"zhangw", "lina", "wangjg"}) {
        auto form = Shown(user);
        for (int row = 0; row < Rows(*form); ++row) {
            form->ProductGrid()->selectionModel()->setCurrentIndex(
                form->ProductGrid()->model()->index(row, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QTimer::singleShot(0, [&] {
                ASSERT_NE(UIProductInfoShow, nullptr);
                ++forms;
                QTest::mouseClick(UIProductInfoShow->EnglishButton(), Qt::LeftButton);
                QTest::mouseClick(UIProductInfoShow->ChineseButton(), Qt::LeftButton);
                QTest::mouseClick(UIProductInfoShow->CloseButton(), Qt::LeftButton);
            });
            QTest::mouseClick(form->ProductIntroButton(), Qt::LeftButton);
        }
    }
    TUIProductInfoShow::SetUrlOpener(nullptr);
    EXPECT_GT(forms, 0);
    std::set<std::string> addresses;
    for (const QUrl& url : opened) {
        const QString host = url.host().toLower();
        // Only loopback hosts, or hosts under the reserved .invalid domain (which never resolves),
        // may be handed to the browser.
        EXPECT_TRUE(host == "127.0.0.1" || host == "localhost" || host.endsWith(".invalid"))
            << url.toString().toStdString();
        addresses.insert(url.toString().toStdString());
    }
    // A set counts each address once, so these checks require every listed demo address to have
    // been opened at least once.
    for (const char* demo :
         {"http://www.orient-theatre.invalid/traviata", "http://www.orient-theatre.invalid/en/traviata",
          "http://www.orient-theatre.invalid/swanlake", "https://www.orient-theatre.invalid/season",
          "http://www.orient-tickets.invalid/tour"})
        EXPECT_EQ(addresses.count(demo), 1u) << demo << " was not opened";
}

TEST_F(SearchFormTest, TheFormIsMadeOnceAndPassesItsContextOn) {
    // The accessor returns one shared form. The global form pointer and the global module pointer
    // both refer to it until it is freed.
    TUITicketOfficeSearchShow& first = TicketOfficeSearchShow();
    EXPECT_EQ(&TicketOfficeSearchShow(), &first);
    EXPECT_EQ(UITicketOfficeSearchShow, &first);
    EXPECT_EQ(CDTicketOfficeSearchShow, &first.Module());
    const std::string context = demo_.ContextOf("lina");
    first.SnapIn().SetContext(context);
    EXPECT_EQ(first.Module().ContextText(), context);
    EXPECT_EQ(first.Module().QORContext().LoginGroupCode(), "TC001");
    // Freeing the form resets both globals to null.
    FreeTicketOfficeSearchShow();
    EXPECT_EQ(UITicketOfficeSearchShow, nullptr);
    EXPECT_EQ(CDTicketOfficeSearchShow, nullptr);
}

class ProductInfoFormTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // Every address the form would load is collected here instead. TearDown removes the opener
        // before the fixture goes, because the lambda captures `this`.
        TUIProductInfoShow::SetUrlOpener([this](const QUrl& url) { opened_.push_back(url.toString()); });
    }
    void TearDown() override {
        TUIProductInfoShow::SetUrlOpener(nullptr);
        FormsTest::TearDown();
    }
    std::vector<QString> opened_;
};

TEST_F(ProductInfoFormTest, SwitchesBetweenChineseAndEnglish) {
    // The form takes the performance name, the Chinese field and the English field, in that order.
    TUIProductInfoShow form(
        {"歌剧《茶花女》", "www.orient-theatre.invalid/traviata", "https://www.orient-theatre.invalid/en"});
    EXPECT_EQ(form.windowTitle(), "演出介绍(中文)");
    EXPECT_EQ(form.UrlLabel()->text(), "中文网址:");
    EXPECT_EQ(form.UrlEdit()->text(), "www.orient-theatre.invalid/traviata");
    EXPECT_EQ(form.NameEdit()->text(), "歌剧《茶花女》");
    EXPECT_TRUE(form.NameEdit()->isReadOnly());
    EXPECT_TRUE(form.UrlEdit()->isReadOnly());

    QTest::mouseClick(form.EnglishButton(), Qt::LeftButton);
    EXPECT_TRUE(form.ShowsEnglish());
    EXPECT_EQ(form.windowTitle(), "演出介绍(英文)");
    EXPECT_EQ(form.UrlLabel()->text(), "英文网址:");
    EXPECT_EQ(form.UrlEdit()->text(), "https://www.orient-theatre.invalid/en");
    QTest::mouseClick(form.ChineseButton(), Qt::LeftButton);
    EXPECT_EQ(form.windowTitle(), "演出介绍(中文)");
    // Every switch opens the address again; https stays https.
    EXPECT_EQ(opened_, (std::vector<QString>{"http://www.orient-theatre.invalid/traviata",
                                             "https://www.orient-theatre.invalid/en",
                                             "http://www.orient-theatre.invalid/traviata"}));

    form.show();
    QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // After closing, the form is hidden and both edits are left writable.
    EXPECT_FALSE(form.NameEdit()->isReadOnly());
    EXPECT_FALSE(form.UrlEdit()->isReadOnly());
}

TEST_F(ProductInfoFormTest, NothingButWebAddressesLeavesTheProgram) {
    TUIProductInfoShow empty({"无网址", "", "<h1>Swan Lake</h1><p>Ballet in four acts.</p>"});
    // An empty Chinese field shows nothing and opens nothing. The HTML in the English field is
    // shown as rendered text in the text view.
    EXPECT_TRUE(empty.Browser()->toPlainText().isEmpty());
    QTest::mouseClick(empty.EnglishButton(), Qt::LeftButton);
    EXPECT_TRUE(empty.Browser()->toPlainText().contains("Ballet in four acts."));
    EXPECT_TRUE(opened_.empty());

    TUIProductInfoShow text({"说明", "请到售票处咨询 演出详情", "javascript:alert(1)"});
    // Text that cannot be an address is shown as it is, in the text view.
    EXPECT_EQ(text.Browser()->toPlainText(), "请到售票处咨询 演出详情");
    EXPECT_TRUE(opened_.empty());
    // Made into an http address, never run as a script.
    QTest::mouseClick(text.EnglishButton(), Qt::LeftButton);
    for (const QString& url : opened_) EXPECT_TRUE(url.startsWith("http://")) << url.toStdString();
    // A link inside shown HTML goes out only when it is a web address.
    TUIProductInfoShow links({"链接", "<a href=\"file:///etc/passwd\">f</a><a href=\"https://x.cn/\">w</a>", ""});
    const std::size_t before = opened_.size();
    // Emitting anchorClicked stands in for a click on the link. A file link is dropped, and an
    // https link is passed to the opener unchanged.
    emit links.Browser()->anchorClicked(QUrl("file:///etc/passwd"));
    EXPECT_EQ(opened_.size(), before);
    emit links.Browser()->anchorClicked(QUrl("https://x.cn/"));
    ASSERT_EQ(opened_.size(), before + 1);
    EXPECT_EQ(opened_.back(), "https://x.cn/");
}

// Which view shows a field, with the web engine left out: the embedded
// browser for a web address (handed to it as an http or https address), the
// text view for nothing, text, HTML and what cannot be an address.
TEST_F(ProductInfoFormTest, AWebAddressChoosesTheEmbeddedBrowserAndTextTheTextView) {
    using View = TUIProductInfoShow::TView;
    const struct {
        const char* field;
        View view;
        std::vector<QString> opened;
    } cases[] = {
        {"", View::Text, {}},
        {"www.orient-theatre.invalid/traviata", View::Web, {"http://www.orient-theatre.invalid/traviata"}},
        {"HTTPS://www.orient-theatre.invalid/en", View::Web, {"https://www.orient-theatre.invalid/en"}},
        {"<h1>Swan Lake</h1>", View::Text, {}},
        {"请到售票处咨询 演出详情", View::Text, {}},
        {"javascript:alert(1)", View::Text, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        opened_.clear();
        TUIProductInfoShow form({"演出", "", c.field});
        EXPECT_EQ(form.ShownView(), View::Text) << "the Chinese field is empty";
        QTest::mouseClick(form.EnglishButton(), Qt::LeftButton);
        EXPECT_EQ(form.ShownView(), c.view);
        EXPECT_EQ(opened_, c.opened);
        // While an opener is set, the form never creates a web engine view.
        EXPECT_EQ(form.WebView(), nullptr) << "no web engine while an opener stands in for it";
    }
}

// finished means loadFinished fired; ok is the success flag that load reported. died is filled
// only when the render process ended first.
struct TFirstLoad {
    bool finished = false, ok = false;
    std::string died;  // why the web engine could not run here, if it could not
};

// Shows the form and waits for its embedded browser's first load to end.
TFirstLoad ShowUntilLoaded(TUIProductInfoShow& form) {
    QSignalSpy loaded(form.WebView(), &QWebEngineView::loadFinished);
    QSignalSpy died(form.WebView(), &QWebEngineView::renderProcessTerminated);
    form.resize(800, 600);
    form.show();
    // Bounded so that a web engine that never starts ends the test; no time is measured.
    for (int i = 0; i < 600 && loaded.isEmpty() && died.isEmpty(); ++i) loaded.wait(100);
    TFirstLoad load;
    if (!died.isEmpty())
        load.died = "the web engine's render process could not run here (status " +
                    std::to_string(died.front().at(0).toInt()) + ", exit " +
                    std::to_string(died.front().at(1).toInt()) + ")";
    load.finished = !loaded.isEmpty();
    // ok is true only when a load finished and the first argument of its signal is true.
    load.ok = load.finished && loaded.front().at(0).toBool();
    return load;
}

// The page itself, read by the embedded browser from a peer on 127.0.0.1;
// the text view comes back for a field of text.
TEST_F(FormsTest, TheIntroductionPageLoadsInTheEmbeddedBrowser) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the web engine's own processes do not run under AddressSanitizer; "
                    "the view the form chooses is checked without it";
#endif
    // A local peer on loopback serves one HTML page, so the embedded browser can load a real page
    // without leaving the machine.
    platform::testing::FakePeer peer;
    peer.SetReply({200, "<html><head><title>歌剧《茶花女》介绍</title></head><body><p>威尔第</p></body></html>",
                   "text/html; charset=utf-8"});
    peer.Start();
    const std::string address = peer.BaseAddress() + "/traviata";
    TUIProductInfoShow form({"歌剧《茶花女》", address, "<p>Verdi</p>"});
    // A web address in the Chinese field makes the form choose the embedded browser from the
    // start.
    ASSERT_EQ(form.ShownView(), TUIProductInfoShow::TView::Web);
    QWebEngineView* view = form.WebView();
    ASSERT_NE(view, nullptr);
    const TFirstLoad load = ShowUntilLoaded(form);
    // A render process that cannot run in this environment skips the test instead of failing it.
    if (!load.died.empty()) GTEST_SKIP() << load.died;
    ASSERT_TRUE(load.finished) << "the web engine did not finish loading the page";
    EXPECT_TRUE(load.ok);
    EXPECT_EQ(view->title(), QStringLiteral("歌剧《茶花女》介绍"));
    // An address that is already http is loaded unchanged.
    EXPECT_EQ(view->url().toString().toStdString(), address);
    EXPECT_TRUE(view->isVisible());
    ASSERT_GE(peer.RequestCount(), 1u);
    EXPECT_EQ(peer.Requests().front().path, "/traviata");

    // The English field holds HTML, so switching to it brings back the text view with the rendered
    // text.
    QTest::mouseClick(form.EnglishButton(), Qt::LeftButton);
    EXPECT_EQ(form.ShownView(), TUIProductInfoShow::TView::Text);
    EXPECT_EQ(form.Browser()->toPlainText(), "Verdi");
    QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// A page that cannot be reached (the demo's addresses never resolve): the
// clerk reads why in Chinese, not the web engine's own error page.
TEST_F(FormsTest, AnIntroductionPageThatCannotBeReachedSaysSoInChinese) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the web engine's own processes do not run under AddressSanitizer";
#endif
    std::string address;
    {
        // The peer is started only to obtain a free port, then destroyed at the end of this block.
        platform::testing::FakePeer gone;
        gone.Start();
        address = gone.BaseAddress() + "/traviata";
    }  // stopped: nothing listens on that port any more
    TUIProductInfoShow form({"歌剧《茶花女》", address, ""});
    ASSERT_NE(form.WebView(), nullptr);
    const TFirstLoad load = ShowUntilLoaded(form);
    if (!load.died.empty()) GTEST_SKIP() << load.died;
    ASSERT_TRUE(load.finished) << "the web engine did not finish";
    // The load finishes but reports failure. The form then switches to the text view and shows a
    // Chinese message followed by the address.
    EXPECT_FALSE(load.ok);
    EXPECT_EQ(form.ShownView(), TUIProductInfoShow::TView::Text);
    EXPECT_EQ(form.Browser()->toPlainText().toStdString(), "无法打开演出介绍网页：" + address);
    QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
}

}  // namespace
}  // namespace qor
