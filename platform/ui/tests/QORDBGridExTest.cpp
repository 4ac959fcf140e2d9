// The sortable grid through its header, as the operator clicks it: the
// sort cycle, the shared sort state, lookup columns, the title popup, the
// wheel and the in-place date-time editor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "QORDBGridEx.h"
#include "QtTestApp.h"

namespace qor::platform {
namespace {

using testing::EnsureApplication;

// places_ is the lookup source (code to CNAME), and ds_ holds three rows, names b, a, c, with WHEN
// days 3, 1, 2 and places C, A, B, so each column gives a different order.
class QORDBGridExTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApplication(); }

    void SetUp() override {
        places_.AddField("PLACECODE", FieldType::String, 5);
        places_.AddField("CNAME", FieldType::String, 20);
        places_.CreateDataSet();
        // The places are appended in the order B, A, C, so the lookup table itself is unsorted.
        for (auto [code, name] : {std::pair{"B", "乙剧场"}, std::pair{"A", "甲剧场"}, std::pair{"C", "丙剧场"}}) {
            places_.Append();
            places_.FieldByName("PLACECODE").SetAsString(code);
            places_.FieldByName("CNAME").SetAsString(name);
            places_.Post();
        }
        Load(ds_);
    }

    // Rebuilds the list from a packet of Unchanged rows. FindField makes sure a second Load on the
    // same dataset does not add the lookup field twice.
    void Load(TClientDataSet& ds) {
        DataPacket p;
        p.fields = {{"NAME", FieldType::String, 10, false, {}},
                    {"WHEN", FieldType::DateTime, 0, false, {}},
                    {"PLACECODE", FieldType::String, 5, false, {}}};
        const std::tuple<const char*, double, const char*> rows[] = {
            {"b", 3, "C"}, {"a", 1, "A"}, {"c", 2, "B"}};
        for (auto [name, day, place] : rows)
            p.rows.push_back({RowKind::Unchanged, {Variant(name), Variant(DateTime{40000 + day}), Variant(place)}, {}});
        if (!ds.FindField("PLACENAME"))
            ds.AddLookupField("PLACENAME", FieldType::String, 20, places_, "PLACECODE", "PLACECODE", "CNAME");
        ds.SetData(p);
    }

    std::string Names(TClientDataSet& ds) {
        std::string out;
        // Reads the rows by record number, so the string shows the current index order.
        for (int r = 1; r <= ds.RecordCount(); ++r) out += ds.ValueAt(r, ds.FieldByName("NAME")).GetString();
        return out;
    }

    void ClickTitle(TQORDBGridEx& grid, int column, Qt::MouseButton button = Qt::LeftButton) {
        QHeaderView* header = grid.horizontalHeader();
        // Clicks the middle of the section in viewport coordinates; sectionViewportPosition takes
        // the header's scroll into account.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), button, {}, at);
    }

    TClientDataSet places_{"places"};
    TClientDataSet ds_{"list"};
};

TEST_F(QORDBGridExTest, TitleClicksSortDescendingThenAscendingAndAnotherColumnStartsDescending) {
    TQORDBGridEx grid;
    grid.SetDataSet(&ds_);
    grid.resize(500, 200);
    grid.show();
    // GridSortState is shared by every grid, not held by one grid.
    EXPECT_EQ(GridSortState(), gsNone);
    EXPECT_EQ(grid.SortedColumn(), -1);
    struct Step {
        int column;
        TGridSortState state;
        const char* names;
    };
    // Columns: NAME, WHEN, PLACECODE, PLACENAME (a lookup: sorted by its key).
    const Step steps[] = {
        {0, gsDesc, "cba"}, {0, gsAsc, "abc"}, {0, gsDesc, "cba"}, {1, gsDesc, "bca"},
        {1, gsAsc, "acb"},  {3, gsDesc, "bca"}, {3, gsAsc, "acb"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.column) + " " + s.names);
        ClickTitle(grid, s.column);
        EXPECT_EQ(GridSortState(), s.state);
        EXPECT_EQ(grid.SortedColumn(), s.column);
        EXPECT_EQ(Names(ds_), s.names);
    }
}

TEST_F(QORDBGridExTest, ANewGridResetsTheSharedStateSoTheNextClickSortsDescending) {
    TQORDBGridEx grid;
    grid.SetDataSet(&ds_);
    grid.show();
    ClickTitle(grid, 0);
    ClickTitle(grid, 0);
    ASSERT_EQ(GridSortState(), gsAsc);
    {
        // Constructing another grid resets the shared state to gsNone, even without a dataset.
        TQORDBGridEx second;
        EXPECT_EQ(GridSortState(), gsNone) << "the first grid's arrow goes";
    }
    // After the reset, the next click on the same column starts again at descending instead of
    // going on from ascending.
    ClickTitle(grid, 0);
    EXPECT_EQ(GridSortState(), gsDesc);
    EXPECT_EQ(Names(ds_), "cba");
}

TEST_F(QORDBGridExTest, ReadingTheDataAgainClearsTheSort) {
    TQORDBGridEx grid;
    grid.SetDataSet(&ds_);
    grid.show();
    ClickTitle(grid, 0);
    ASSERT_EQ(Names(ds_), "cba");
    // SetData drops the index, so the rows come back in load order, b a c.
    Load(ds_);
    EXPECT_EQ(GridSortState(), gsNone);
    EXPECT_EQ(ds_.IndexName(), "");
    EXPECT_EQ(Names(ds_), "bac");
}

TEST_F(QORDBGridExTest, AColumnThatCannotBeSortedIsLeftAloneAndNoOldIndexIsTakenForANewSort) {
    TQORDBGridEx first;
    first.SetDataSet(&ds_);
    first.show();
    // The first grid leaves ds_ indexed by WHEN descending.
    ClickTitle(first, 1);
    ASSERT_EQ(Names(ds_), "bca") << "by WHEN, descending";

    TClientDataSet other("calc");
    // The calculated field is added before Load; FindItemField matches names regardless of case
    // and gives -1 for an unknown field.
    other.AddCalcField("UPPER", FieldType::String, 10);
    Load(other);
    TQORDBGridEx second;
    second.SetDataSet(&other);
    second.show();
    const int calc = second.FindItemField("upper");
    ASSERT_GE(calc, 0);
    EXPECT_EQ(second.FindItemField("NOSUCH"), -1);
    ClickTitle(second, 0);
    ClickTitle(second, calc);
    // Expecting load order after both clicks means the list ends up sorted by neither NAME nor the
    // calculated column.
    EXPECT_EQ(Names(other), "bac") << "a calculated column does not sort";

    // The first list's old descending index must not stand in for the new one.
    ClickTitle(first, 0);
    EXPECT_EQ(Names(ds_), "cba");
}

TEST_F(QORDBGridExTest, ARightClickInTheTitleRowOffersCancelSortEnabledOnlyWhileSorted) {
    TQORDBGridEx grid;
    grid.SetDataSet(&ds_);
    grid.resize(500, 200);
    grid.show();
    QMenu* shown = nullptr;
    // The grid hands each title popup out through titlePopupShown; its first action is "cancel
    // sort".
    QObject::connect(&grid, &TQORDBGridEx::titlePopupShown, [&](QMenu* m) { shown = m; });

    ClickTitle(grid, 0, Qt::RightButton);
    ASSERT_NE(shown, nullptr);
    QAction* cancel = shown->actions().front();
    EXPECT_EQ(cancel->text(), QString::fromUtf8("取消排序"));
    // Nothing is sorted yet, so cancel is disabled.
    EXPECT_FALSE(cancel->isEnabled());
    shown->hide();

    ClickTitle(grid, 0);
    shown = nullptr;
    ClickTitle(grid, 0, Qt::RightButton);
    ASSERT_NE(shown, nullptr);
    // The pointer kept from the first popup is still valid and is now enabled, so the grid reuses
    // the same action. Triggering it clears the shared state and brings back load order.
    EXPECT_TRUE(cancel->isEnabled());
    cancel->trigger();
    shown->hide();
    EXPECT_EQ(GridSortState(), gsNone);
    EXPECT_EQ(Names(ds_), "bac");

    // A right click on a data row is the view's own.
    shown = nullptr;
    // The click lands on a data cell, not the header, so no title popup may be emitted.
    const QRect cell = grid.visualRect(grid.model()->index(1, 0));
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, cell.center());
    EXPECT_EQ(shown, nullptr);
}

TEST_F(QORDBGridExTest, TheWheelMovesTheCurrentRecord) {
    TQORDBGridEx grid;
    grid.SetDataSet(&ds_);
    grid.resize(500, 200);
    grid.show();
    ds_.First();
    const QPoint at = grid.viewport()->rect().center();
    // An angle delta of -120 is one notch down and moves to the next record; +120 moves back.
    QWheelEvent down(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(ds_.RecNo(), 2);
    QWheelEvent up(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &up);
    EXPECT_EQ(ds_.RecNo(), 1);
}

TEST_F(QORDBGridExTest, AnEditableGridEditsADateCellInPlaceAndWritesTheField) {
    TQORDBGridEx grid;
    grid.SetEditable(true);
    grid.SetDateTimeKind("WHEN", TDateTimeKind::Date);
    grid.SetDataSet(&ds_);
    grid.resize(500, 200);
    grid.show();
    // Titles of editable columns are blue, and the lookup column has no foreground colour because
    // it is read-only.
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    ds_.FieldByName("PLACENAME");  // a lookup: read-only, no blue title
    EXPECT_FALSE(grid.model()->headerData(3, Qt::Horizontal, Qt::ForegroundRole).isValid());

    // A date cell that becomes current opens a TInplaceDateTime, once pending events have run.
    grid.setCurrentIndex(grid.model()->index(0, 1));
    QApplication::processEvents();
    auto* editor = grid.findChild<TInplaceDateTime*>();
    ASSERT_NE(editor, nullptr) << "a focused date cell opens its editor";
    EXPECT_EQ(editor->Kind(), TDateTimeKind::Date);
    editor->setDate(QDate(2030, 5, 1));
    grid.setCurrentIndex(grid.model()->index(0, 0));  // leaving the column commits
    QApplication::processEvents();
    ds_.First();
    // DateTime days count from 1899-12-30, so the stored value equals the number of days from that
    // date to the one entered.
    EXPECT_EQ(ds_.FieldByName("WHEN").AsDateTime().days, QDate(1899, 12, 30).daysTo(QDate(2030, 5, 1)));
}

}  // namespace
}  // namespace qor::platform
