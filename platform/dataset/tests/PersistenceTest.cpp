// Data packets as JSON and dataset files: types, nulls, date-times, nested
// rows and the change log come back exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ClientDataSet.h"
#include "DataPacketJson.h"
#include "DataSetTestUtil.h"
#include "ValueConvert.h"

namespace qor::platform {
namespace {

using testing::Column;
using testing::Def;
using testing::Row;

// Every field type, nulls and awkward values, a nested packet with change kinds.
DataPacket RichPacket() {
    // The nested packet carries a Modified row with its original values, a Deleted row with no
    // originals, and an Inserted row with a null code.
    auto nested = std::make_shared<DataPacket>();
    nested->fields = {Def("PKID", FieldType::Integer), Def("PAYMODECODE", FieldType::String, 1, true)};
    nested->rows = {Row({1, "X"}), PacketRow{RowKind::Modified, {2, "M"}, {2, "X"}},
                    PacketRow{RowKind::Deleted, {3, "W"}, {}}, PacketRow{RowKind::Inserted, {4, Variant()}, {}}};
    DataPacket p;
    p.fields = {Def("CODE", FieldType::String, 10, true),
                Def("SEATCOUNT", FieldType::Integer),
                Def("DISCOUNT", FieldType::SmallInt),
                Def("RECEIVABLES", FieldType::Currency),
                Def("RATE", FieldType::Float),
                Def("ISGIFT", FieldType::Boolean),
                Def("CREATETIME", FieldType::DateTime),
                Def("REMARK", FieldType::Memo),
                Def("qryAccount", FieldType::DataSet, 0, false, nested->fields)};
    // The third row's values include the minimum 32-bit integer, a NaN, a negative DateTime, a
    // 4-byte non-UTF-8 string and an empty nested pointer. Its originals hold HUGE_VAL. The fourth
    // row adds 1e300 and negative infinity.
    p.rows = {
        Row({"O-1", 3, 100, 459.0, 0.1 + 0.2, true, Variant(EncodeDateTime(2025, 1, 5, 23, 59, 59)), "备注\n\"quoted\"",
             Variant(nested)}),
        Row({Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant()}),
        PacketRow{RowKind::Modified,
                  {"O-3", std::int64_t{-2147483648}, -5, 1.0, std::nan(""), false, Variant(DateTime{-1.25}),
                   std::string("\xC4\xE3\xBA\xC3", 4), Variant(std::shared_ptr<DataPacket>())},
                  {"O-3", 0, 0, 2.0, HUGE_VAL, true, Variant(DateTime{0}), "", Variant(std::shared_ptr<DataPacket>())}},
        PacketRow{RowKind::Deleted, {"O-4", 1, 1, 1e300, -HUGE_VAL, false, Variant(DateTime{45000.0}), "", Variant()},
                  {}},
    };
    return p;
}

// NaN never equals itself, so compare the JSON of both sides as well as the kinds.
void ExpectSamePacket(const DataPacket& a, const DataPacket& b) {
    EXPECT_EQ(a.fields, b.fields);
    // ASSERT_EQ only returns from this helper, but it stops the value indexing below when the row
    // counts differ.
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        EXPECT_EQ(a.rows[r].kind, b.rows[r].kind) << r;
        ASSERT_EQ(a.rows[r].values.size(), b.rows[r].values.size());
        for (std::size_t f = 0; f < a.rows[r].values.size(); ++f) {
            const Variant& x = a.rows[r].values[f];
            const Variant& y = b.rows[r].values[f];
            EXPECT_EQ(x.Kind(), y.Kind()) << r << "/" << f;
            // NaN is never equal to itself, so a NaN is checked by kind and isnan instead of ==.
            if (x.IsFloat() && std::isnan(x.GetFloat())) {
                EXPECT_TRUE(y.IsFloat() && std::isnan(y.GetFloat()));
            } else {
                EXPECT_EQ(x, y) << r << "/" << f;
            }
        }
    }
    // The loops compare only values. Comparing the JSON texts also covers original values and
    // nested packets.
    EXPECT_EQ(DataPacketToJson(a), DataPacketToJson(b));
}

TEST(DataPacketJsonTest, RoundTripKeepsEverything) {
    const DataPacket p = RichPacket();
    const std::string text = DataPacketToJson(p);
    const DataPacket back = DataPacketFromJson(text);
    ExpectSamePacket(p, back);
    // Kinds of numbers survive: 1.0 stays a float, -2147483648 an integer.
    EXPECT_TRUE(back.rows[2].original[3].IsFloat());
    EXPECT_TRUE(back.rows[2].values[1].IsInt());
    // 0.1 + 0.2 is not exactly 0.3, so exact equality holds only if the text carries enough
    // digits.
    EXPECT_EQ(back.rows[0].values[4], Variant(0.1 + 0.2));  // all 17 digits
    EXPECT_EQ(back.rows[2].values[7], Variant(std::string("\xC4\xE3\xBA\xC3", 4)));  // not UTF-8: as bytes
    ASSERT_TRUE(back.rows[0].values[8].GetDataSet());
    EXPECT_EQ(back.rows[0].values[8].GetDataSet()->rows[1].original, (std::vector<Variant>{2, "X"}));
    // The empty shared_ptr in row 2 reads back as an empty nested cell, while row 3's null stays
    // null.
    EXPECT_FALSE(back.rows[2].values[8].GetDataSet());  // an empty nested cell is not the same as null
    EXPECT_TRUE(back.rows[3].values[8].IsNull());
    // Pretty printing reads back the same.
    ExpectSamePacket(p, DataPacketFromJson(DataPacketToJson(p, 2)));
}

TEST(DataPacketJsonTest, MalformedTextRaises) {
    // In order, these are: empty text, an unclosed object, an array, a missing rows array, an
    // unknown field type, two values for one field, an unknown value object, an unknown row kind,
    // a field without a name, and a bytes object on a String field that the reader rejects.
    const char* texts[] = {
        "",
        "{",
        "[]",
        R"({"fields":[]})",
        R"({"fields":[{"name":"A","type":"Text"}],"rows":[]})",
        R"({"fields":[{"name":"A","type":"Integer"}],"rows":[{"values":[1,2]}]})",
        R"({"fields":[{"name":"A","type":"Integer"}],"rows":[{"values":[{"when":1}]}]})",
        R"({"fields":[{"name":"A","type":"Integer"}],"rows":[{"kind":"Gone","values":[1]}]})",
        R"({"fields":[{"type":"Integer"}],"rows":[]})",
        R"({"fields":[{"name":"A","type":"String"}],"rows":[{"values":[{"bytes":"abc"}]}]})",
    };
    for (const char* t : texts) EXPECT_THROW(DataPacketFromJson(t), DataSetError) << t;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own directory, named from the run's random seed and the test name,
        // and TearDown deletes it.
        dir = std::filesystem::temp_directory_path() /
              ("qor-dataset-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(FileTest, SaveAndLoadKeepRowsNestedRowsAndTheChangeLog) {
    DataPacket p = RichPacket();
    p.rows.resize(2);  // rows as read only
    TClientDataSet ds;
    ds.SetData(p);
    TClientDataSet& account = ds.FieldByName("qryAccount").NestedDataSet();
    EXPECT_EQ(account.RecordCount(), 4);  // read as data: every nested row, no kinds
    // Three changes follow: an edit inside O-1's nested rows (counted on O-1), the appended O-9,
    // and the deletion at RecNo 2, which is the all-null row.
    account.Edit();
    account.FieldByName("PAYMODECODE").SetAsString("Z");
    account.Post();
    ds.Append();
    ds.FieldByName("CODE").SetAsString("O-9");
    ds.FieldByName("CREATETIME").SetAsDateTime(EncodeDateTime(2025, 3, 1, 8));
    ds.Post();
    ds.SetRecNo(2);
    ds.Delete();
    const DataPacket deltaBefore = ds.Delta();
    const DataPacket dataBefore = ds.Data();

    const std::string file = (dir / "cdsOrder.cds").string();
    ds.SaveToFile(file);
    ASSERT_TRUE(std::filesystem::exists(file));  // the name as given

    TClientDataSet loaded;
    loaded.LoadFromFile(file);
    // The file keeps the change log: the modified O-1, the inserted O-9 and the deleted row.
    EXPECT_EQ(loaded.ChangeCount(), 3);
    ExpectSamePacket(loaded.Delta(), deltaBefore);
    ExpectSamePacket(loaded.Data(), dataBefore);
    EXPECT_EQ(loaded.FieldByName("qryAccount").NestedDataSet().FieldByName("PAYMODECODE").AsString(), "Z");
    EXPECT_TRUE(loaded.FieldByName("CODE").Required());

    // The log is live after loading: cancelling goes back to the rows as read.
    loaded.CancelUpdates();
    // Cancelling after the load returns exactly what SetData(p) gives, so the file must also hold
    // the rows as originally read, not just the current ones.
    ExpectSamePacket(loaded.Data(), [&] {
        TClientDataSet fresh;
        fresh.SetData(p);
        return fresh.Data();
    }());
    // The all-null row's CODE reads as an empty string.
    EXPECT_EQ(Column(loaded, "CODE"), (std::vector<std::string>{"O-1", ""}));

    // Saving again overwrites.
    TClientDataSet small;
    small.AddField("A", FieldType::Integer);
    small.CreateDataSet();
    // Saving a one-field empty dataset over the same file replaces the layout as well as the rows.
    small.SaveToFile(file);
    loaded.LoadFromFile(file);
    EXPECT_EQ(loaded.FieldCount(), 1);
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST_F(FileTest, SavePostsAPendingEdit) {
    TClientDataSet ds;
    ds.AddField("A", FieldType::Integer);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("A").SetAsInteger(5);
    // SaveToString posts the pending append first, so the saved row is marked Inserted.
    const std::string text = ds.SaveToString();
    EXPECT_EQ(ds.State(), dsBrowse);
    TClientDataSet back;
    back.LoadFromString(text);
    EXPECT_EQ(back.FieldByName("A").AsInteger(), 5);
    EXPECT_EQ(back.Delta().rows.at(0).kind, RowKind::Inserted);
}

TEST_F(FileTest, BadFilesRaiseAndLeaveTheDatasetAlone) {
    TClientDataSet ds;
    ds.AddField("A", FieldType::Integer);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("A").SetAsInteger(1);
    ds.Post();
    EXPECT_THROW(ds.LoadFromFile((dir / "missing.cds").string()), DataSetError);
    const std::string plain = (dir / "plain.json").string();
    // This file holds a bare packet, without the format and version keys the dataset file in the
    // next case carries.
    std::ofstream(plain) << DataPacketToJson(ds.Data());  // a packet, not a dataset file
    EXPECT_THROW(ds.LoadFromFile(plain), DataSetError);
    const std::string wrongType = (dir / "wrong.cds").string();
    std::ofstream(wrongType) << R"({"format":"qor-dataset","version":1,"fields":[{"name":"A","type":"Integer"}],)"
                             << R"("rows":[{"values":["x"]}]})";
    EXPECT_THROW(ds.LoadFromFile(wrongType), DataSetError);
    // None of the failed loads touched the dataset's existing row.
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("A").AsInteger(), 1);
    // A missing parent directory is not created, so the save raises.
    EXPECT_THROW(ds.SaveToFile((dir / "no" / "such" / "dir.cds").string()), DataSetError);
}

}  // namespace
}  // namespace qor::platform
