// The section chooser over a fresh demo database, on the rows the box office reads.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <QApplication>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "AppServer.h"
#include "CADBPipe.h"
#include "CDTicketOfficeShow.h"
#include "EmbeddedServer.h"
#include "QORContext.h"
#include "QtTestApp.h"
#include "SelectSectionShow.h"
#include "ServerConnection.h"

namespace qor::platform {
namespace {

// Checks that ReadSectionsOfProduct lists a product's sections with free-seat counts that match a
// direct seat query, that TUISelectSectionShow fills its grid from that list, and that
// SelectSectionOfProductShow returns the chosen code, or an empty string on cancel or when nothing
// is listed. The suite builds one demo database in a temporary directory that every test shares.
// Each test connects the embedded server to that database, logs in, and keeps a context string for
// node "01" that every read passes along.
class SelectSectionShowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must end with them and
        // dir_ must hold writable storage, which dir_.data() provides.
        dir_ = (std::filesystem::temp_directory_path() / "qor-sections-XXXXXX").string();
        // A null return means no directory was made; the assertion then leaves SetUpTestSuite
        // before any database is created.
        ASSERT_NE(mkdtemp(dir_.data()), nullptr);
        CreateDemoDatabase(dir_ + "/qor.db", "section-pass");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    void SetUp() override {
        testing::EnsureApplication();
        EmbeddedServer::Connect(dir_ + "/qor.db");
        ASSERT_TRUE(Server().Login("zhangw", "section-pass").has_value());
        qor::TQORContext c;
        c.SetLoginNodeCode("01");
        c.SetLoginUserCode("zhangw");
        context_ = c.AsString();
    }
    // Clears the current server, so each test starts from the connection and login made in its own
    // SetUp.
    void TearDown() override { SetServer(nullptr); }

    // Runs `step` on the chooser once it is shown modally.
    static void WhenShown(std::function<void(TUISelectSectionShow&)> step) {
        // A zero-delay timer fires only when the event loop runs, and that happens inside the
        // modal loop of the chooser shown next, so WhenShown must be called before the call that
        // shows it.
        QTimer::singleShot(0, [step] {
            // activeModalWidget is the chooser only while it is shown; a failed cast makes the
            // assertion return from the lambda without closing anything.
            auto* dialog = qobject_cast<TUISelectSectionShow*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            step(*dialog);
        });
    }

    int FreeSeats(const std::string& section) {
        // Counts free seats, excluding KIND 'X', straight from the seat table, giving a figure
        // independent of ReadSectionsOfProduct to compare against.
        const DataPacket p = TCADBPipe().GetData(
            context_,
            "SELECT count(*) AS N FROM QOR_SEAT_SHOW WHERE PRODUCTCODE = 'P0000001' AND SECTIONCODE = ? "
            "AND STATUS = 'F' AND KIND <> 'X'",
            {Variant(section)});
        // count(*) always yields exactly one row, so at(0) holds even for a section with no seats.
        return static_cast<int>(p.rows.at(0).values.at(0).AsNumber());
    }

    static std::string dir_;
    std::string context_;
};
std::string SelectSectionShowTest::dir_;

TEST_F(SelectSectionShowTest, ListsTheSectionsWithTheirFreeSeats) {
    const auto sections = ReadSectionsOfProduct(context_, "P0000001");
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].SectionCode, "H1");
    EXPECT_EQ(sections[1].SectionCode, "H2");
    for (const auto& s : sections) {
        SCOPED_TRACE(s.SectionCode);
        EXPECT_FALSE(s.Name.empty());
        EXPECT_GT(s.FreeSeats, 0);
        EXPECT_EQ(s.FreeSeats, FreeSeats(s.SectionCode));
    }
    // An unknown product yields an empty list rather than a failure.
    EXPECT_TRUE(ReadSectionsOfProduct(context_, "P9999999").empty());

    TUISelectSectionShow dialog(sections);
    ASSERT_EQ(dialog.Grid()->rowCount(), 2);
    // Column 0 holds the section name and column 2 its free seats.
    EXPECT_EQ(dialog.Grid()->item(1, 0)->text().toStdString(), sections[1].Name);
    EXPECT_EQ(dialog.Grid()->item(1, 2)->text().toInt(), sections[1].FreeSeats);
}

TEST_F(SelectSectionShowTest, AnswersTheChosenCodeOrNothingWhenCancelled) {
    const auto sections = ReadSectionsOfProduct(context_, "P0000001");
    WhenShown([](TUISelectSectionShow& d) {
        d.Grid()->selectRow(1);
        d.accept();
    });
    EXPECT_EQ(SelectSectionOfProductShow(ReadSectionsOfProduct(context_, "P0000001")), "H2");
    // SectionBackPIC keeps the background of the last accepted section.
    EXPECT_EQ(SectionBackPIC(), sections[1].BackPic);

    WhenShown([](TUISelectSectionShow& d) {
        d.Grid()->selectRow(0);
        d.reject();
    });
    EXPECT_EQ(SelectSectionOfProductShow(ReadSectionsOfProduct(context_, "P0000001")), "");
    EXPECT_EQ(SectionBackPIC(), sections[1].BackPic);  // the last choice still

    // Nothing to choose: OK is not offered, only cancelling.
    WhenShown([](TUISelectSectionShow& d) {
        // With an empty list no row is current, and accepting still returns an empty code.
        EXPECT_EQ(d.Current(), nullptr);
        d.accept();
    });
    EXPECT_EQ(SelectSectionOfProductShow(ReadSectionsOfProduct(context_, "P9999999")), "");
}

}  // namespace
}  // namespace qor::platform
