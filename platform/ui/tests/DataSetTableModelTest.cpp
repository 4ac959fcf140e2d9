// The table model over a filtered and indexed client dataset: rows and
// texts of the view, following edits and notifications, and the current row
// in step with a table view both ways.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTableView>

#include "ClientDataSet.h"
#include "QtTestApp.h"
#include "DataSetTableModel.h"

namespace qor::platform {
namespace {

// The fixture holds five rows but filters on STATUS 'F' and indexes on PRICE, so the view has four
// rows in price order: code 5 (0), 1 (80), 2 (280.5), 4 (880); code 3 is 'B' and stays out.
class DataSetTableModelTest : public ::testing::Test {
protected:
    // Widgets and signal spies need a QApplication; EnsureApplication creates one for the whole
    // binary, not one per test.
    static void SetUpTestSuite() { testing::EnsureApplication(); }

    void SetUp() override {
        ds.AddField("CODE", FieldType::Integer);
        // The fourth argument makes NAME required, which the refused-move test depends on.
        ds.AddField("NAME", FieldType::String, 20, true);
        ds.AddField("PRICE", FieldType::Currency);
        ds.AddField("STATUS", FieldType::String, 1);
        ds.CreateDataSet();
        const std::tuple<int, const char*, double, const char*> rows[] = {
            {1, "丙", 80, "F"}, {2, "甲", 280.5, "F"}, {3, "乙", 180, "B"}, {4, "丁", 880, "F"}, {5, "戊", 0, "F"}};
        for (const auto& [code, name, price, status] : rows) {
            ds.Append();
            ds.FieldByName("CODE").SetAsInteger(code);
            ds.FieldByName("NAME").SetAsString(name);
            ds.FieldByName("PRICE").SetAsFloat(price);
            ds.FieldByName("STATUS").SetAsString(status);
            ds.Post();
        }
        // Filter and index are set after the rows are posted, and First then puts the cursor on
        // view row 0 (code 5).
        ds.SetFilter("STATUS = 'F'");
        ds.SetFiltered(true);
        ds.SetIndexFieldNames("PRICE");
        ds.First();
    }

    // Reads each row's display text through the model, so the checks see what a view shows rather
    // than the raw field values.
    std::vector<std::string> Column(const TDataSetTableModel& m, int column) const {
        std::vector<std::string> out;
        for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.index(r, column).data().toString().toStdString());
        return out;
    }

    TClientDataSet ds{"cdsTest"};
};

// A table view over the model, its selection tied to the dataset's cursor.
struct BoundView {
    // The model gets the dataset before the view takes it; the view creates its selection model
    // only in setModel, so SetSelectionModel must come last.
    explicit BoundView(TClientDataSet& ds) {
        model.SetDataSet(&ds);
        view.setModel(&model);
        model.SetSelectionModel(view.selectionModel());
        view.show();
    }
    TDataSetTableModel model;
    QTableView view;
};

TEST_F(DataSetTableModelTest, RowsAreTheFilteredIndexedView) {
    TDataSetTableModel model;
    model.SetDataSet(&ds);
    // With no chosen columns, every field is a column; Currency reads with two decimals and is
    // right-aligned, while text is left-aligned.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"5", "1", "2", "4"}));
    EXPECT_EQ(Column(model, 2), (std::vector<std::string>{"0.00", "80.00", "280.50", "880.00"}));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    EXPECT_EQ(model.index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(model.index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST_F(DataSetTableModelTest, ChosenColumnsWithCaptionsFormatsAndAMissingField) {
    ds.FieldByName("CODE").DisplayLabel = "编号";
    TDataSetTableModel model;
    model.SetDataSet(&ds);
    // "name" finds NAME regardless of case, an empty caption falls back to the field's
    // DisplayLabel, and an unknown field gives a column of empty texts with no field behind it.
    model.SetColumns({{"name", QStringLiteral("名称"), {}},
                      {"CODE", {}, {}},
                      {"PRICE", QStringLiteral("票价"), [](const Variant& v) { return QString::number(v.AsNumber()) + "元"; }},
                      {"NOSUCH", QStringLiteral("无"), {}}});
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("编号"));
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"戊", "丙", "甲", "丁"}));
    EXPECT_EQ(Column(model, 2), (std::vector<std::string>{"0元", "80元", "280.5元", "880元"}));
    EXPECT_EQ(Column(model, 3), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(model.ColumnField(3), nullptr);
    EXPECT_EQ(model.ColumnField(1), &ds.FieldByName("CODE"));
}

TEST_F(DataSetTableModelTest, FollowsEditsThatMoveOrDropRows) {
    TDataSetTableModel model;
    model.SetDataSet(&ds);
    // The spies attach after SetDataSet, so only the edits below are counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    // A value that keeps the row in place: one changed row.
    ASSERT_TRUE(ds.Locate("CODE", Variant(2)));
    ds.Edit();
    ds.FieldByName("NAME").SetAsString("甲一");
    ds.Post();
    EXPECT_EQ(Column(model, 1), (std::vector<std::string>{"戊", "丙", "甲一", "丁"}));
    EXPECT_GE(changes.count(), 1);
    // Code 2 at price 280.5 is view row 2, so the change is reported for that row alone.
    EXPECT_EQ(changes.last().at(0).toModelIndex().row(), 2);

    // The index key changes: the row moves.
    ds.Edit();
    // A price of 1000 moves code 2 past 880, to the end of the view.
    ds.FieldByName("PRICE").SetAsFloat(1000);
    ds.Post();
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"5", "1", "4", "2"}));

    // The filter refuses the row now: it leaves the model.
    ASSERT_TRUE(ds.Locate("CODE", Variant(1)));
    ds.Edit();
    // 'O' fails the filter, so code 1 drops out of the view.
    ds.FieldByName("STATUS").SetAsString("O");
    ds.Post();
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"5", "4", "2"}));

    ds.Append();
    ds.FieldByName("CODE").SetAsInteger(6);
    ds.FieldByName("NAME").SetAsString("己");
    ds.FieldByName("PRICE").SetAsFloat(50);
    ds.FieldByName("STATUS").SetAsString("F");
    // An appended row that has not been posted is not yet counted.
    EXPECT_EQ(model.rowCount(), 3);  // not in the view before it is posted
    ds.Post();
    // A price of 50 sorts between 0 and 80, so code 6 becomes view row 1.
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"5", "6", "4", "2"}));

    ds.SetFiltered(false);
    // Six rows: the five loaded, including 'B' and 'O', plus code 6.
    EXPECT_EQ(model.rowCount(), 6);
    // Rows that moved, dropped out or were added, and the filter switch, reset the model; the test
    // asks for at least three resets, not one for each edit.
    EXPECT_GE(resets.count(), 3);
}

TEST_F(DataSetTableModelTest, DisabledControlsHoldTheRowCountUntilEnabled) {
    TDataSetTableModel model;
    model.SetDataSet(&ds);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // With controls disabled the model hears nothing, and the two deletes from the first row
    // remove codes 5 and 1.
    ds.DisableControls();
    ds.First();
    ds.Delete();
    ds.Delete();
    EXPECT_EQ(model.rowCount(), 4);        // the view's idea of the rows stays consistent
    // Row 3 is past the two rows that remain, so it reads as empty text instead of failing.
    EXPECT_TRUE(model.index(3, 0).data().toString().isEmpty());  // a row gone meanwhile reads empty
    EXPECT_EQ(resets.count(), 0);
    ds.EnableControls();
    // Enabling gives a single reset, however many changes happened while disabled.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"2", "4"}));
}

TEST_F(DataSetTableModelTest, ClosingAndReopeningTheDataSet) {
    TDataSetTableModel model;
    model.SetDataSet(&ds);
    // The packet is copied before Close, so SetData can reopen the same rows; the filter and index
    // still apply, which gives four rows again.
    const DataPacket data = ds.Data();
    ds.Close();
    EXPECT_EQ(model.rowCount(), 0);
    ds.SetData(data);  // the filter and index stay set on the dataset
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 4);
    // Detaching with a null dataset leaves no rows and no columns.
    model.SetDataSet(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(DataSetTableModelTest, CurrentRowStaysInStepWithTheView) {
    BoundView bound(ds);
    TDataSetTableModel& model = bound.model;
    QTableView& view = bound.view;
    EXPECT_EQ(view.currentIndex().row(), 0);

    // RecNo counts from 1 within the view, so record 3 is view row 2.
    ds.SetRecNo(3);
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2, QModelIndex()));

    view.setCurrentIndex(model.index(3, 1));
    // View row 3 is record 4, code 4 at price 880.
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.FieldByName("CODE").AsInteger(), 4);

    // After the rows change the view lands on the dataset's current row again.
    ds.SetIndexFieldNames("CODE");
    EXPECT_EQ(view.currentIndex().row(), ds.RecNo() - 1);
    EXPECT_EQ(model.index(view.currentIndex().row(), 0).data().toString(), QStringLiteral("4"));
}

TEST_F(DataSetTableModelTest, RefusedMoveReportsAndKeepsTheViewOnTheDataSetRow) {
    BoundView bound(ds);
    TDataSetTableModel& model = bound.model;
    QTableView& view = bound.view;
    QSignalSpy errors(&model, &TDataSetTableModel::cursorError);
    ds.SetRecNo(2);
    ds.Edit();
    // The cleared required field leaves a pending edit. Moving the view tries to post it, the post
    // fails, cursorError carries a message naming the field, and both the dataset and the view
    // stay on the old row.
    ds.FieldByName("NAME").SetAsString("");  // required: the post on leaving fails
    view.setCurrentIndex(model.index(0, 0));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_NE(errors.first().at(0).toString().indexOf("NAME"), -1);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(view.currentIndex().row(), 1);
}

}  // namespace
}  // namespace qor::platform
