/*
 * Reads an .xlsx back into plain structures so tests can check what a writer produced. ReadXlsx
 * opens the zip with libzip, parses the shared strings, the styles and the first worksheet with
 * pugixml, and gives each cell its text plus bold, centred and bordered flags, found through the
 * cellXfs entry its s attribute names. ReadXlsxWithStandardReader runs a short openpyxl script
 * under /usr/bin/python3 through popen and turns its JSON output into cells, as an independent
 * view of the same file. TXlsxSheet's Cell and RowTexts read the grid that ReadXlsx fills by cell
 * reference.
 */
#include "XlsxReadBack.h"

#include <zip.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <stdexcept>

namespace qor::platform::testing {

namespace {

// When an optional entry is missing, the answer is an empty text, which Parse turns into an empty
// document. A read shorter than the size zip_stat reported raises an error.
std::string ReadEntry(zip_t* archive, const char* name, bool required) {
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) != 0) {
        if (required) throw std::runtime_error(std::string("workbook has no ") + name);
        return {};
    }
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(archive, name, 0), zip_fclose);
    if (!file) throw std::runtime_error(std::string("cannot open ") + name);
    std::string data(static_cast<std::size_t>(st.size), '\0');
    if (zip_fread(file.get(), data.data(), st.size) != static_cast<zip_int64_t>(st.size))
        throw std::runtime_error(std::string("cannot read ") + name);
    return data;
}

pugi::xml_document Parse(const std::string& text, const char* name) {
    pugi::xml_document doc;
    // Empty text skips loading and gives an empty document, so a workbook without shared strings
    // simply has none.
    if (!text.empty() && !doc.load_buffer(text.data(), text.size()))
        throw std::runtime_error(std::string("bad xml in ") + name);
    return doc;
}

// Characters the sheet XML cannot hold stand as _xHHHH_ (control characters, CR).
std::string DecodeEscapes(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The test needs seven characters, from position i through i + 6. For example "_x000D_"
        // becomes '\r'; codes of 0x80 and above, or non-hex digits, are kept exactly as written.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            const std::string hex = s.substr(i + 2, 4);
            if (hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                const unsigned long code = std::stoul(hex, nullptr, 16);
                if (code < 0x80) {
                    out += static_cast<char>(code);
                    // Together with the loop's ++i, this skips all seven characters of the escape.
                    i += 6;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

// Text of a rich or plain string item: every <t> under it.
std::string ItemText(const pugi::xml_node& item) {
    std::string text;
    // local-name() matches <t> whatever namespace prefix it carries, and the runs of a rich string
    // are joined in document order.
    for (pugi::xpath_node t : item.select_nodes(".//*[local-name()='t']")) text += t.node().text().get();
    return DecodeEscapes(text);
}

// Letters count in base 26 from A = 1, then both parts are made 0-based. For example "B3" gives
// row 2, col 1, and "AA1" gives col 26 − 1 + 26 = 26.
void ParseRef(const std::string& ref, int& row, int& col) {
    col = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') col = col * 26 + (ref[i++] - 'A' + 1);
    row = std::stoi(ref.substr(i)) - 1;
    --col;
}

}  // namespace

const TXlsxCell& TXlsxSheet::Cell(int row, int col) const {
    // Any position outside the grid answers one shared default cell: not present, empty text, no
    // formatting.
    static const TXlsxCell absent;
    if (row < 0 || row >= RowCount()) return absent;
    const auto& r = rows[static_cast<std::size_t>(row)];
    if (col < 0 || col >= static_cast<int>(r.size())) return absent;
    return r[static_cast<std::size_t>(col)];
}

// Trailing absent cells are dropped, but gaps before the last present cell stay as empty texts.
// For example present, absent, present, absent gives three texts.
std::vector<std::string> TXlsxSheet::RowTexts(int row) const {
    std::vector<std::string> texts;
    if (row < 0 || row >= RowCount()) return texts;
    const auto& r = rows[static_cast<std::size_t>(row)];
    std::size_t last = 0;
    for (std::size_t c = 0; c < r.size(); ++c)
        if (r[c].present) last = c + 1;
    for (std::size_t c = 0; c < last; ++c) texts.push_back(r[c].text);
    return texts;
}

TXlsxSheet ReadXlsx(const std::string& path) {
    int err = 0;
    // zip_discard closes the archive without writing anything back.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY, &err), zip_discard);
    if (!archive) throw std::runtime_error("not a zip file: " + path);

    const pugi::xml_document shared = Parse(ReadEntry(archive.get(), "xl/sharedStrings.xml", false), "sharedStrings");
    std::vector<std::string> strings;
    for (pugi::xml_node si : shared.child("sst").children("si")) strings.push_back(ItemText(si));

    struct Style {
        bool bold = false, centred = false, bordered = false;
    };
    const pugi::xml_document styles = Parse(ReadEntry(archive.get(), "xl/styles.xml", true), "styles");
    const pugi::xml_node ss = styles.child("styleSheet");
    std::vector<bool> boldFonts;
    // Fonts, borders and xfs are kept in file order, since fontId, borderId and a cell's s index
    // refer to them by position.
    for (pugi::xml_node f : ss.child("fonts").children("font")) boldFonts.push_back(bool(f.child("b")));
    std::vector<bool> borders;
    for (pugi::xml_node b : ss.child("borders").children("border")) {
        bool any = false;
        for (const char* side : {"left", "right", "top", "bottom"})
            if (b.child(side).attribute("style")) any = true;
        borders.push_back(any);
    }
    std::vector<Style> xfs;
    for (pugi::xml_node xf : ss.child("cellXfs").children("xf")) {
        Style s;
        const auto font = xf.attribute("fontId").as_uint();
        const auto border = xf.attribute("borderId").as_uint();
        // An id past the end of its table leaves that flag false instead of failing.
        s.bold = font < boldFonts.size() && boldFonts[font];
        s.bordered = border < borders.size() && borders[border];
        s.centred = std::string(xf.child("alignment").attribute("horizontal").as_string()) == "center";
        xfs.push_back(s);
    }

    TXlsxSheet sheet;
    const pugi::xml_document doc = Parse(ReadEntry(archive.get(), "xl/worksheets/sheet1.xml", true), "sheet1");
    const pugi::xml_node ws = doc.child("worksheet");
    // Each <col> spans an inclusive, 1-based min..max range, and its width is stored under every
    // 0-based column in that range.
    for (pugi::xml_node col : ws.child("cols").children("col"))
        for (int c = col.attribute("min").as_int(); c <= col.attribute("max").as_int(); ++c)
            sheet.widths[c - 1] = col.attribute("width").as_double();
    for (pugi::xml_node row : ws.child("sheetData").children("row")) {
        for (pugi::xml_node c : row.children("c")) {
            int r = 0, col = 0;
            ParseRef(c.attribute("r").as_string(), r, col);
            // The grid grows to the highest reference seen, so rows and cells the sheet skips
            // remain absent.
            if (r >= sheet.RowCount()) sheet.rows.resize(static_cast<std::size_t>(r) + 1);
            auto& cells = sheet.rows[static_cast<std::size_t>(r)];
            if (col >= static_cast<int>(cells.size())) cells.resize(static_cast<std::size_t>(col) + 1);
            TXlsxCell& cell = cells[static_cast<std::size_t>(col)];
            cell.present = true;
            const std::string type = c.attribute("t").as_string();
            if (type == "s") {
                const auto i = c.child("v").text().as_uint();
                if (i >= strings.size()) throw std::runtime_error("shared string out of range");
                cell.text = strings[i];
            } else if (type == "inlineStr") {
                cell.text = ItemText(c.child("is"));
            } else {
                // Other types keep the raw <v> text without unescaping, so a number reads back as
                // it was stored.
                cell.text = c.child("v").text().get();
            }
            // A missing s attribute reads as 0 and so takes the first xf.
            const auto s = c.attribute("s").as_uint();
            if (s < xfs.size()) {
                cell.bold = xfs[s].bold;
                cell.centred = xfs[s].centred;
                cell.bordered = xfs[s].bordered;
            }
        }
    }
    return sheet;
}

namespace {

// The script prints one JSON object on stdout: either the rows or the load error, exiting 0 either
// way. Booleans are excluded from numbers because Python's bool is a subclass of int, and every
// number is sent as a float.
constexpr const char* kStandardReader = R"(
import json, sys
import openpyxl
try:
    sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
except Exception as e:
    print(json.dumps({"error": repr(e)}))
    sys.exit(0)
rows = []
for row in sheet.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if v is None:
            cells.append(None)
        elif isinstance(v, (int, float)) and not isinstance(v, bool):
            cells.append({"number": float(v), "format": c.number_format})
        else:
            cells.append({"text": str(v), "format": c.number_format})
    rows.append(cells)
print(json.dumps({"rows": rows}))
)";

std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    // Each single quote becomes '\'' (close, escaped quote, reopen), so the script and the path
    // each reach the shell as one argument. For example a'b becomes 'a'\''b'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

TStandardSheet ReadXlsxWithStandardReader(const std::string& path) {
    const std::string command = "/usr/bin/python3 -c " + ShellQuoted(kStandardReader) + " " + ShellQuoted(path);
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot start python3");
    std::string output;
    char buffer[65536];
    // The loop reads stdout until EOF.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) output.append(buffer, n);
    // Parsing without exceptions gives a discarded value on non-JSON output, for example when the
    // import of openpyxl fails before the try and stdout stays empty.
    const nlohmann::json answer = nlohmann::json::parse(output, nullptr, false);
    if (answer.is_discarded()) throw std::runtime_error("python3 with openpyxl answered: " + output);
    if (answer.contains("error")) throw std::runtime_error("openpyxl cannot open " + path + ": " + answer["error"].get<std::string>());
    TStandardSheet sheet;
    for (const auto& row : answer.at("rows")) {
        auto& cells = sheet.emplace_back();
        for (const auto& c : row) {
            TStandardCell& cell = cells.emplace_back();
            // A null cell keeps its position in the row but stays not present.
            if (c.is_null()) continue;
            cell.present = true;
            cell.format = c.value("format", "");
            if (c.contains("number")) {
                cell.number = true;
                cell.value = c["number"].get<double>();
            } else {
                cell.text = c["text"].get<std::string>();
            }
        }
    }
    return sheet;
}

}  // namespace qor::platform::testing
