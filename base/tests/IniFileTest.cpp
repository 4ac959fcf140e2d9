/*
 * Tests TIniFile against real files in a temporary folder: defaults, case-insensitive lookup, GBK
 * encoding on disk, permissions, refused values, saving, and seeing changes made by another
 * instance. The fixture gives each test its own folder, writes input as the GBK bytes of UTF-8
 * literals, and reads back permission bits. Most tests write through one TIniFile and open the
 * file again with a second one to see what reached disk.
 */
#include "IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "QORError.h"
#include "TempFiles.h"
#include "TextCodec.h"

namespace qor {
namespace {

using Names = std::vector<std::string>;

class IniFileTest : public ::testing::Test {
protected:
    std::string File(const std::string& name = "CONFIGURE.CONF") const { return dir_.File(name); }
    // The file as the GBK bytes of a UTF-8 text.
    void WriteGbk(const std::string& file, const std::string& utf8) const {
        platform::testing::WriteBytes(file, Utf8ToGbk(utf8));
    }
    // Returns only the nine permission bits of the file's mode.
    static unsigned Mode(const std::string& file) {
        struct stat st {};
        stat(file.c_str(), &st);
        return st.st_mode & 0777;
    }

    platform::testing::TempDir dir_;
};

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsNotCreated) {
    TIniFile ini(File());
    EXPECT_EQ(ini.ReadString("FreeSale", "ProductQueryInterval", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("FreeSale", "ProductQueryInterval", 7), 7);
    EXPECT_TRUE(ini.ReadBool("x", "y", true));
    EXPECT_FALSE(ini.SectionExists("FreeSale"));
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_TRUE(ini.ReadSection("FreeSale").empty());
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(IniFileTest, ReadsGbkFileWithoutRegardToCase) {
    // CRLF endings, a comment line and a non-ASCII key; lookups ignore case, while listings keep
    // the case written in the file.
    WriteGbk(File(), "; 设置\r\n[FreeSale]\r\nProductQueryInterval=30\r\n[Sections]\r\nShowMAPKPIC=1\r\n名称=中文 值\r\n");
    TIniFile ini(File());
    EXPECT_EQ(ini.ReadInteger("freesale", "PRODUCTQUERYINTERVAL", 0), 30);
    EXPECT_TRUE(ini.ReadBool("SECTIONS", "showmapkpic", false));
    EXPECT_EQ(ini.ReadString("Sections", "名称", ""), "中文 值");
    EXPECT_TRUE(ini.SectionExists("sections"));
    EXPECT_TRUE(ini.ValueExists("Sections", "名称"));
    EXPECT_FALSE(ini.ValueExists("Sections", "Missing"));
    EXPECT_EQ(ini.ReadSections(), (Names{"FreeSale", "Sections"}));
    EXPECT_EQ(ini.ReadSection("Sections"), (Names{"ShowMAPKPIC", "名称"}));
    EXPECT_EQ(ini.ReadSectionValues("Sections"), (Names{"ShowMAPKPIC=1", "名称=中文 值"}));
}

TEST_F(IniFileTest, WritesGbkToDiskAndKeepsTheRest) {
    WriteGbk(File(), "; 设置\n[OrderShippingList]\nPrinter=BOCA-2\n[Other]\nA=1\n");
    {
        // The inner scope ends this instance before the bytes are checked; autoSave is on by
        // default, so each write reaches the disk.
        TIniFile ini(File());
        ini.WriteString("OrderShippingList", "标题", "送票单");
        ini.WriteString("新节", "Key", "值");
        ini.WriteInteger("Other", "A", 2);
    }
    const std::string bytes = platform::testing::ReadBytes(File());
    // Text written as UTF-8 appears only in its GBK form, and the leading comment survives the
    // rewrite.
    EXPECT_NE(bytes.find(Utf8ToGbk("标题=送票单")), std::string::npos);
    EXPECT_NE(bytes.find(Utf8ToGbk("[新节]")), std::string::npos);
    EXPECT_EQ(bytes.find("标题"), std::string::npos);  // no UTF-8 on disk
    EXPECT_NE(bytes.find(Utf8ToGbk("; 设置")), std::string::npos);

    TIniFile again(File());
    EXPECT_EQ(again.ReadString("OrderShippingList", "Printer", ""), "BOCA-2");
    EXPECT_EQ(again.ReadString("OrderShippingList", "标题", ""), "送票单");
    EXPECT_EQ(again.ReadInteger("Other", "A", 0), 2);
    // A new section is added after the existing ones.
    EXPECT_EQ(again.ReadSections(), (Names{"OrderShippingList", "Other", "新节"}));
}

TEST_F(IniFileTest, NumbersAndFlags) {
    // Integers may be hexadecimal with 0x and may have a leading space; words, empty values and
    // anything outside the 32-bit signed range, such as 0xFFFFFFFF, give the default.
    WriteGbk(File(), "[n]\na=42\nb=-7\nc=0x1F\nd=abc\ne=\nf=99999999999\ng=0xFFFFFFFF\nh= 5\n"
                     "t1=1\nt2=2\nt3=0\nt4=true\nf1=1.5\nf2=x\n");
    TIniFile ini(File());
    const std::pair<const char*, int> ints[] = {{"a", 42}, {"b", -7},  {"c", 31}, {"d", -1},
                                                {"e", -1}, {"f", -1}, {"g", -1}, {"h", 5}};
    for (auto [key, value] : ints) EXPECT_EQ(ini.ReadInteger("n", key, -1), value) << key;
    EXPECT_TRUE(ini.ReadBool("n", "t1", false));
    // Any nonzero integer counts as true, so 2 reads as true.
    EXPECT_TRUE(ini.ReadBool("n", "t2", false));
    EXPECT_FALSE(ini.ReadBool("n", "t3", true));
    // flags are integers; a word keeps the default
    EXPECT_FALSE(ini.ReadBool("n", "t4", false));
    EXPECT_TRUE(ini.ReadBool("n", "t4", true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("n", "f1", 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("n", "f2", 2.5), 2.5);

    ini.WriteBool("w", "on", true);
    // A float is written as its shortest text, so 0.1 + 0.2 is stored as 0.3.
    ini.WriteFloat("w", "rate", 0.1 + 0.2);
    TIniFile again(File());
    EXPECT_EQ(again.ReadString("w", "on", ""), "1");
    EXPECT_EQ(again.ReadString("w", "rate", ""), "0.3");
}

TEST_F(IniFileTest, DeleteKeyAndEraseSectionPersist) {
    WriteGbk(File(), "[a]\nx=1\ny=2\n[b]\nz=3\n");
    {
        TIniFile ini(File());
        // Key and section names match without regard to case, and deleting from a missing section
        // is not an error.
        ini.DeleteKey("a", "X");
        ini.EraseSection("B");
        ini.DeleteKey("nosuch", "key");
    }
    TIniFile again(File());
    EXPECT_EQ(again.ReadSections(), (Names{"a"}));
    EXPECT_EQ(again.ReadSection("a"), (Names{"y"}));
}

TEST_F(IniFileTest, SecretFilesGetMode0600) {
    const std::string fresh = File("QORZKQCLIENT.LIC");
    // A new secret file is created with mode 0600, an existing one is tightened to 0600 on write,
    // and a plain file keeps the mode it had.
    TIniFile secret(fresh, {.secret = true});
    secret.WriteString("WSDLCONFIGURE", "ADDRESSTYPE", "1");
    EXPECT_EQ(Mode(fresh), 0600u);

    const std::string existing = File("existing.ini");
    WriteGbk(existing, "[s]\nk=v\n");
    chmod(existing.c_str(), 0644);
    TIniFile tightened(existing, {.secret = true});
    tightened.WriteString("s", "k", "w");
    EXPECT_EQ(Mode(existing), 0600u);

    const std::string plain = File("plain.ini");
    WriteGbk(plain, "[s]\nk=v\n");
    chmod(plain.c_str(), 0640);
    TIniFile keeps(plain);
    keeps.WriteString("s", "k", "w");
    EXPECT_EQ(Mode(plain), 0640u);
}

TEST_F(IniFileTest, RefusedValuesLeaveTheFileUnchanged) {
    WriteGbk(File(), "[s]\nk=v\n");
    const std::string before = platform::testing::ReadBytes(File());
    TIniFile ini(File());
    // A character GBK cannot encode raises CodecError; a line break in a value, '=' in a key or
    // ']' in a section name raises Error, so none of them can add lines or keys to the file.
    EXPECT_THROW(ini.WriteString("s", "k", "a😀"), CodecError);
    EXPECT_THROW(ini.WriteString("s", "k", "line\nk2=injected"), Error);
    EXPECT_THROW(ini.WriteString("s", "k=x", "v"), Error);
    EXPECT_THROW(ini.WriteString("s]x", "k", "v"), Error);
    EXPECT_EQ(platform::testing::ReadBytes(File()), before);
    // The refused writes also leave the value held in memory as it was.
    EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
}

TEST_F(IniFileTest, WithoutAutoSaveNothingIsWrittenUntilUpdateFile) {
    TIniFile ini(File(), {.autoSave = false});
    ini.WriteString("s", "k", "v");
    // The unsaved value is already visible to reads on the same instance.
    EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
    EXPECT_FALSE(std::filesystem::exists(File()));
    ini.UpdateFile();
    EXPECT_EQ(TIniFile(File()).ReadString("s", "k", ""), "v");
}

TEST_F(IniFileTest, SeesWhatAnotherWriterStored) {
    TIniFile reader(File());
    EXPECT_EQ(reader.ReadString("s", "k", "none"), "none");
    TIniFile writer(File());
    writer.WriteString("s", "k", "first");
    // The reader gets the other instance's value without being opened again.
    EXPECT_EQ(reader.ReadString("s", "k", ""), "first");
    writer.WriteString("s", "k", "second value");
    EXPECT_EQ(reader.ReadString("s", "k", ""), "second value");
    reader.WriteString("s", "other", "x");  // keeps the writer's value
    EXPECT_EQ(TIniFile(File()).ReadString("s", "k", ""), "second value");
}

TEST_F(IniFileTest, StrayByteInTheFileDoesNotStopReading) {
    // The 0xFF byte is not valid GBK; it reads as '?' and the following lines are still parsed.
    platform::testing::WriteBytes(File(), "[s]\nbad=A\xFF" "B\nok=1\n");
    TIniFile ini(File());
    EXPECT_EQ(ini.ReadString("s", "bad", ""), "A?B");
    EXPECT_EQ(ini.ReadInteger("s", "ok", 0), 1);
}

// An editor that saves UTF-8 puts a byte-order mark first: the first section
// is read with the others and the text is not taken for GBK.
TEST_F(IniFileTest, AFileWithAUtf8ByteOrderMarkIsReadWhole) {
    platform::testing::WriteBytes(File(), "\xEF\xBB\xBF[FreeSale]\r\nProductQueryInterval=30\r\n名称=中文 值\r\n[Sections]\r\nShowMAPKPIC=1\r\n");
    TIniFile ini(File());
    EXPECT_EQ(ini.ReadSections(), (Names{"FreeSale", "Sections"}));
    EXPECT_EQ(ini.ReadInteger("FreeSale", "ProductQueryInterval", 0), 30);
    EXPECT_EQ(ini.ReadString("FreeSale", "名称", ""), "中文 值");
    EXPECT_TRUE(ini.ReadBool("Sections", "ShowMAPKPIC", false));
}

TEST_F(IniFileTest, UnwritableFolderRaises) {
    // Construction does not touch the folder; the error comes on the first write, which has to
    // create the file.
    TIniFile ini(dir_.File("no/such/folder/x.ini"));
    EXPECT_THROW(ini.WriteString("s", "k", "v"), Error);
}

}  // namespace
}  // namespace qor
