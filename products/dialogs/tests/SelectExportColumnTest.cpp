/*
 * Checks TSelectExportColumn over a hand-built seven-field dataset holding one row. It tests which
 * fields the chooser offers and in what order, how checked items become visible fields with their
 * labels, and what text it gives for each cell.
 */
#include "SelectExportColumn.h"

#include <gtest/gtest.h>

#include "Clock.h"

namespace qor {
namespace {

using platform::FieldType;
using platform::TClientDataSet;
using platform::Variant;

// A few fields of the export dataset, in an order of its own and with fields
// that are never exported among them.
class SelectExportColumnTest : public ::testing::Test {
protected:
    // PRODUCTCODE, HAPPENTIME and SEATAMOUNT are not offered, so only four of the seven fields are
    // exportable. ENAME is left null in the single row.
    SelectExportColumnTest() {
        ds_.AddField("PRODUCTCODE", FieldType::String, 8);
        ds_.AddField("ENAME", FieldType::String, 128);
        ds_.AddField("CNAME", FieldType::String, 128);
        ds_.AddField("HAPPENTIME", FieldType::DateTime);
        ds_.AddField("CalSaleClass", FieldType::String, 64);
        ds_.AddField("SEATAMOUNT", FieldType::Integer);
        ds_.AddField("CalHappenTime", FieldType::String, 20);
        ds_.CreateDataSet();
        ds_.Append();
        ds_.FieldByName("CNAME").SetValue("歌剧《茶花女》");
        ds_.FieldByName("HAPPENTIME").SetValue(Variant(EncodeDateTime(2027, 5, 1, 19, 30, 5)));
        ds_.FieldByName("SEATAMOUNT").SetValue(1800);
        ds_.Post();
    }
    // Lists the chooser's items as FIELD=Label pairs separated by spaces.
    std::string Fields() {
        std::string out;
        for (const TExportColumnItem& item : chooser_.Items()) out += (out.empty() ? "" : " ") + item.FieldName + "=" + item.Label;
        return out;
    }
    std::string VisibleFields() const {
        std::string out;
        for (int i = 0; i < ds_.FieldCount(); ++i)
            if (ds_.Fields(i).Visible) out += (out.empty() ? "" : " ") + ds_.Fields(i).FieldName();
        return out;
    }

    TClientDataSet ds_;
    TSelectExportColumn chooser_{ds_};
};

TEST_F(SelectExportColumnTest, ListsTheExportableFieldsInTheDataSetsOrderAllChecked) {
    chooser_.Initialize();
    // The items follow the dataset's field order, not the order of ExportableProductFields, and
    // all start checked.
    EXPECT_EQ(Fields(), "ENAME=名称(英文) CNAME=名称(中文) CalSaleClass=销售方式 CalHappenTime=上演时间");
    EXPECT_TRUE(chooser_.CanExport());
    // Field names are matched without regard to case.
    EXPECT_TRUE(chooser_.FieldToBeExport("calhappentime"));
    EXPECT_FALSE(chooser_.FieldToBeExport("HAPPENTIME"));
    EXPECT_FALSE(chooser_.FieldToBeExport("PRODUCTCODE"));
    EXPECT_EQ(ExportableProductFields().front().FieldName, "CNAME");
    EXPECT_EQ(ExportableProductFields().back().Label, "经营性质");
}

TEST_F(SelectExportColumnTest, ExactlyTheCheckedItemsBecomeVisible) {
    chooser_.Initialize();
    // Clicked in an order of their own: the dataset's order holds.
    chooser_.Items()[2].Checked = false;
    chooser_.Items()[0].Checked = false;
    chooser_.GetExportFields();
    EXPECT_EQ(VisibleFields(), "CNAME CalHappenTime");
    EXPECT_EQ(ds_.FieldByName("CNAME").DisplayLabel, "名称(中文)");
    EXPECT_FALSE(chooser_.FieldSelectedToExport("ENAME"));
    EXPECT_TRUE(chooser_.FieldSelectedToExport("CNAME"));

    for (TExportColumnItem& item : chooser_.Items()) item.Checked = false;
    // CanExport is false once no item is checked.
    EXPECT_FALSE(chooser_.CanExport());
}

TEST_F(SelectExportColumnTest, CellTexts) {
    // A date-time comes out to the second, an integer in decimal, and a null string as an empty
    // string.
    EXPECT_EQ(chooser_.GetExportFieldValue("HAPPENTIME"), "2027-05-01 19:30:05");
    EXPECT_EQ(chooser_.GetExportFieldValue("CNAME"), "歌剧《茶花女》");
    EXPECT_EQ(chooser_.GetExportFieldValue("SEATAMOUNT"), "1800");
    EXPECT_EQ(chooser_.GetExportFieldValue("ENAME"), "");
    // The module's own text of the time is to the minute; the sheet takes the time to the second.
    ds_.Edit();
    ds_.FieldByName("CalHappenTime").SetValue("2027-05-01 19:30");
    ds_.Post();
    // CalHappenTime's own stored text is to the minute, yet its cell takes the HAPPENTIME value to
    // the second.
    EXPECT_EQ(chooser_.GetExportFieldValue("CalHappenTime"), "2027-05-01 19:30:05");
}

}  // namespace
}  // namespace qor
