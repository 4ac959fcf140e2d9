/*
 * Builds three sample sections (a small test section, a three-floor hall and an arena capped at
 * twenty thousand seats) as SampleSection values, and loads one of them into TSeatMapData's
 * section, seat and price datasets in the fields the seat map reads. Builder collects floors, rows
 * and seats, numbers the seats and keeps each (floor, row) once. Occupy then marks seats from a
 * fixed seed, so every run gives the same map. Load turns a SampleSection into data packets,
 * nesting each floor's rows inside its floor row and all floors inside the single section row.
 */
#include "SeatMapSamples.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

namespace qor::platform::samples {

namespace {

FieldDef Def(const std::string& name, FieldType type, int size = 0, bool required = false,
             std::vector<FieldDef> children = {}) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    d.children = std::move(children);
    return d;
}

std::vector<FieldDef> RowFields() {
    return {Def("ROWNO", FieldType::SmallInt), Def("NAME", FieldType::String, 20), Def("ROWKIND", FieldType::String, 1)};
}

std::vector<FieldDef> FloorFields() {
    return {Def("SECTIONCODE", FieldType::String, 8), Def("FLOORNO", FieldType::SmallInt),
            Def("NAME", FieldType::String, 40), Def("EXTRASTRING", FieldType::String, 64),
            Def("qryRow", FieldType::DataSet, 0, false, RowFields())};
}

// Values are positional, so every row must list them in the order of its packet's fields.
PacketRow Row(std::vector<Variant> values) {
    PacketRow r;
    r.values = std::move(values);
    return r;
}

// The zero character stands for no letter and becomes a null value, not a one-character string.
Variant Letter(char c) { return c ? Variant(std::string(1, c)) : Variant(); }

// Small deterministic generator: the same pictures and figures every run.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    // An xorshift step over 32 bits. The seed must be nonzero: zero would stay zero and every draw
    // would be 0. The low 24 bits divided by 2^24 give a value in [0, 1).
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (state_ & 0xffffff) / double(0x1000000);
    }

private:
    std::uint32_t state_;
};

struct Builder {
    Builder(std::string code, std::string name, std::vector<SampleFloor> floors) {
        s.code = std::move(code);
        s.name = std::move(name);
        s.floors = std::move(floors);
    }
    SampleSection s;
    int nextCode = 1;
    // Keyed by (floor, row), so AddRow adds a row only the first time it is seen; the arena calls
    // it once per seat.
    std::map<std::pair<int, int>, bool> rowsSeen;

    void AddRow(int floorNo, int rowNo, const std::string& rowName) {
        if (rowsSeen.emplace(std::make_pair(floorNo, rowNo), true).second) s.rows.push_back({floorNo, rowNo, rowName});
    }
    void AddSeat(int floorNo, int rowNo, int seatNo, int x, int y, char level) {
        s.seats.push_back({nextCode++, floorNo, rowNo, seatNo, x, y, level, 'N', 'F'});
    }
    // Sold and held seats, more of them in the dearer zones.
    void Occupy(std::uint32_t seed, double sold, double held) {
        Random rnd(seed);
        for (SampleSeat& seat : s.seats) {
            // Worked for the hall (sold 0.30, held 0.03): an A seat becomes 'B' below 0.03 and
            // sold below 0.03 + 0.42 = 0.45. An H seat, which lies between C and J, is sold below
            // 0.33.
            const double bias = seat.level <= 'C' ? 1.4 : seat.level >= 'J' ? 0.7 : 1.0;
            const double r = rnd.Next();
            // A sold seat takes a second draw (three in ten become 'A', the rest 'O'), so the
            // draws for later seats depend on earlier outcomes.
            if (r < held)
                seat.status = 'B';
            else if (r < held + sold * bias)
                seat.status = rnd.Next() < 0.3 ? 'A' : 'O';
        }
    }
};

std::string RowName(int rowNo) { return std::to_string(rowNo) + "排"; }

}  // namespace

void TSeatMapData::Load(const SampleSection& section) {
    // Section with its floors and their rows.
    DataPacket sec;
    sec.fields = {Def("SECTIONCODE", FieldType::String, 8), Def("CNAME", FieldType::String, 40),
                  Def("DESCRIPTION", FieldType::String, 64), Def("BACKPIC", FieldType::String, 64),
                  Def("EXTRASTRING", FieldType::String, 64), Def("CELLROWS", FieldType::Integer),
                  Def("CELLCOLUMNS", FieldType::Integer), Def("STYLE", FieldType::String, 8),
                  Def("TTC_SECTIONGROUPCODE", FieldType::String, 8), Def("ARENAXY", FieldType::String, 32),
                  Def("qryFloor", FieldType::DataSet, 0, false, FloorFields())};
    auto floors = std::make_shared<DataPacket>();
    floors->fields = FloorFields();
    for (const SampleFloor& f : section.floors) {
        auto rows = std::make_shared<DataPacket>();
        rows->fields = RowFields();
        for (const SampleRow& r : section.rows)
            if (r.floorNo == f.floorNo) rows->rows.push_back(Row({r.rowNo, r.name, "N"}));
        // Floor values are SECTIONCODE, FLOORNO and NAME, then a null EXTRASTRING, then the
        // floor's rows as a nested packet.
        floors->rows.push_back(Row({section.code, f.floorNo, f.name, Variant(), Variant(rows)}));
    }
    // CELLROWS and CELLCOLUMNS set the cell grid, STYLE is "0", and the other text fields stay
    // null.
    sec.rows.push_back(Row({section.code, section.name, Variant(), Variant(), Variant(), section.cellRows,
                            section.cellColumns, "0", Variant(), Variant(), Variant(floors)}));
    cdsSection.SetData(sec);

    DataPacket seats;
    seats.fields = {Def("NODECODE", FieldType::String, 2),     Def("SEATCODE", FieldType::Integer),
                    Def("FLOORNO", FieldType::SmallInt),       Def("ROWNO", FieldType::SmallInt),
                    Def("SEATNO", FieldType::SmallInt),        Def("ISADDITION", FieldType::String, 1),
                    Def("ORDERCODE", FieldType::String, 16),   Def("STATUS", FieldType::String, 1),
                    Def("KIND", FieldType::String, 1),         Def("PRICELEVEL", FieldType::String, 1),
                    Def("X", FieldType::SmallInt),             Def("Y", FieldType::SmallInt),
                    Def("SELECTED", FieldType::String, 1, true), Def("Description", FieldType::String, 64)};
    seats.rows.reserve(section.seats.size());
    for (const SampleSeat& s : section.seats)
        seats.rows.push_back(Row({"01", s.code, s.floorNo, s.rowNo, s.seatNo, "N", Variant(), Letter(s.status),
                                  Letter(s.kind), Letter(s.level), s.x, s.y, "N", Variant()}));
    cdsSeat.SetData(seats);

    DataPacket prices;
    prices.fields = {Def("PRICELEVEL", FieldType::String, 1), Def("PRICE", FieldType::Float),
                     Def("TOTALSEATS", FieldType::Integer), Def("PRICEMARK", FieldType::String, 16)};
    for (const auto& [level, price] : section.prices) {
        const auto total = std::count_if(section.seats.begin(), section.seats.end(),
                                         [level = level](const SampleSeat& s) { return s.level == level; });
        prices.rows.push_back(Row({Letter(level), price, static_cast<std::int64_t>(total), Variant()}));
    }
    // After the priced levels come L, S, X, Y and Z, with no price or count.
    for (char pseudo : std::string("LSXYZ")) prices.rows.push_back(Row({Letter(pseudo), Variant(), Variant(), Variant()}));
    cdsPrice.SetData(prices);
}

SampleSection SmallSection() {
    Builder b("S0000001", "测试分区", {{1, "一楼"}, {2, "二楼"}});
    b.s.cellRows = 10;
    b.s.cellColumns = 10;
    const char levels1[] = "ABC";
    const char levels2[] = "DE";
    for (int row = 1; row <= 3; ++row) {
        b.AddRow(1, row, RowName(row));
        for (int seat = 1; seat <= 6; ++seat)
            b.s.seats.push_back({100 + row * 10 + seat, 1, row, seat, 2 + seat, 2 + row, levels1[row - 1], 'N', 'F'});
    }
    for (int row = 1; row <= 2; ++row) {
        b.AddRow(2, row, RowName(row));
        for (int seat = 1; seat <= 5; ++seat)
            b.s.seats.push_back({200 + row * 10 + seat, 2, row, seat, 3 + seat, 7 + row, levels2[row - 1], 'N', 'F'});
    }
    for (SampleSeat& s : b.s.seats) {
        switch (s.code) {
            case 116: s.kind = 'X'; break;
            case 126: s.kind = 'Z'; break;
            case 136: s.kind = 'E'; break;
            case 113:
            case 213: s.status = 'B'; break;
            case 114: s.status = 'A'; break;
            case 115: s.status = 'O'; break;
            default: break;
        }
    }
    b.s.prices = {{'A', 880}, {'B', 680}, {'C', 480}, {'D', 280}, {'E', 180}};
    return b.s;
}

SampleSection Hall() {
    Builder b("S0000101", "大剧场", {{1, "一楼池座"}, {2, "二楼池座"}, {3, "三楼楼座"}});
    constexpr int kCentre = 34;  // middle column of the hall
    // One row: a centre block and two side blocks behind aisles of two cells.
    auto row = [&](int floorNo, int rowNo, int y, int seats, auto levelOf) {
        b.AddRow(floorNo, rowNo, RowName(rowNo));
        // Worked for floor one, row 1 (27 seats): centre = 27*9/20 = 12, side 7, other 8, c0 = 28.
        // Seats 1-7 sit at x 19-25, seats 8-19 at x 28-39 and seats 20-27 at x 42-49, leaving
        // aisles at 26-27 and 40-41.
        const int centre = seats * 9 / 20;
        const int side = (seats - centre) / 2;
        const int other = seats - centre - side;
        const int c0 = kCentre - centre / 2;
        int seatNo = 1;
        for (int i = 0; i < side; ++i) b.AddSeat(floorNo, rowNo, seatNo++, c0 - 2 - side + i, y, levelOf(false));
        for (int i = 0; i < centre; ++i) b.AddSeat(floorNo, rowNo, seatNo++, c0 + i, y, levelOf(true));
        for (int i = 0; i < other; ++i) b.AddSeat(floorNo, rowNo, seatNo++, c0 + centre + 2 + i, y, levelOf(false));
    };
    int y = 4;
    // Floor one takes y 4..25, floor two 29..40 and floor three 44..51, each after three empty
    // rows. y ends at 52, so cellRows is 54.
    for (int r = 1; r <= 22; ++r, ++y)
        row(1, r, y, 26 + r, [r](bool centre) {
            if (r <= 5) return centre ? 'A' : 'B';
            if (r <= 12) return centre ? 'B' : 'C';
            return centre ? 'C' : 'D';
        });
    y += 3;
    for (int r = 1; r <= 12; ++r, ++y)
        row(2, r, y, 43 + r, [r](bool centre) { return r <= 6 ? (centre ? 'D' : 'E') : (centre ? 'E' : 'F'); });
    y += 3;
    for (int r = 1; r <= 8; ++r, ++y)
        row(3, r, y, 45 + r, [r](bool centre) { return r <= 5 ? (centre ? 'F' : 'G') : 'H'; });
    b.s.cellRows = y + 2;
    b.s.cellColumns = 2 * kCentre;
    // Occupying first lets the marks below overwrite the status with 'F'.
    b.Occupy(1801, 0.30, 0.03);
    for (SampleSeat& s : b.s.seats) {
        if (s.floorNo == 1 && s.rowNo == 1 && (s.seatNo == 1 || s.seatNo == 27)) s.kind = 'X';  // no seat at the wall
        if (s.floorNo == 1 && s.rowNo == 8 && s.x >= kCentre - 3 && s.x < kCentre + 3) {
            s.kind = 'E';  // reserved for the press
            s.status = 'F';
        }
        if (s.floorNo == 2 && s.rowNo == 12 && s.x >= kCentre - 5 && s.x < kCentre + 5) {
            s.kind = 'Z';  // the venue's own
            s.status = 'F';
        }
    }
    b.s.prices = {{'A', 880}, {'B', 680}, {'C', 580}, {'D', 480}, {'E', 380}, {'F', 280}, {'G', 180}, {'H', 80}};
    return b.s;
}

SampleSection Arena() {
    Builder b("S0000201", "体育馆", {{1, "内场"}, {2, "一层看台"}, {3, "二层看台"}});
    constexpr int kTotal = 20000;
    std::map<std::pair<int, int>, int> seatsInRow;
    auto add = [&](int floorNo, int rowNo, int x, int y, char level) {
        // The cap counts seats across all floors, and add returns before AddRow, so no row is
        // registered without a seat. Worked: the field's 6480 seats, the lower tier's 5698 and the
        // upper wings' 4108 leave 3714 for the upper tier's bottom rows of 234 seats each, so
        // filling stops in the sixteenth of those twenty rows.
        if (static_cast<int>(b.s.seats.size()) >= kTotal) return;
        b.AddRow(floorNo, rowNo, RowName(rowNo));
        b.AddSeat(floorNo, rowNo, ++seatsInRow[{floorNo, rowNo}], x, y, level);
    };
    // The field: four blocks of 27 seats across, three bands of 20 rows.
    constexpr int kFieldX = 70, kFieldY = 14;
    for (int band = 0; band < 3; ++band)
        for (int r = 0; r < 20; ++r)
            for (int block = 0; block < 4; ++block)
                for (int i = 0; i < 27; ++i) {
                    const bool middle = block == 1 || block == 2;
                    const char level = "ABCD"[std::min(3, band + (middle ? 0 : 1))];
                    // Blocks start 31 cells apart, leaving aisles of four cells; bands start 23
                    // rows apart, leaving three. Middle blocks take A, B or C by band, side blocks
                    // the next letter. The field holds 3*20*4*27 = 6480 seats in rows 1..60.
                    add(1, band * 20 + r + 1, kFieldX + block * 31 + i, kFieldY + band * 23 + r, level);
                }
    // A tier: two wings beside the field and full rows below it, aisles every
    // ten rows and every twenty seats.
    auto tier = [&](int floorNo, int x0, int x1, int wing, int yBottom, int bottomRows, const char* levels) {
        int rowNo = 0;
        for (int y = kFieldY; y < yBottom + bottomRows; ++y) {
            // The skipped rows (y = 23, 33, ...) take no row number, so numbering runs on without
            // gaps.
            if (y < yBottom && (y - kFieldY) % 10 == 9) continue;  // cross aisle
            ++rowNo;
            const bool bottom = y >= yBottom;
            // Wing rows take levels[0] while y - kFieldY < 35 and levels[1] after that; bottom
            // rows take levels[2], [3] and [4] in blocks of seven rows.
            const char level = bottom ? levels[2 + std::min(2, (y - yBottom) / 7)] : levels[y - kFieldY < 35 ? 0 : 1];
            for (int x = x0; x < x1; ++x) {
                if (!bottom && x >= x0 + wing && x < x1 - wing) continue;
                if (bottom && (x - x0) % 21 == 20) continue;  // radial aisle
                add(floorNo, rowNo, x, y, level);
            }
        }
    };
    // The lower tier's wings span x 40..65 and 195..220 beside the field (x 70..189), with 14 full
    // rows from y 84 below it.
    tier(2, 40, 221, 26, 84, 14, "EFEFG");
    tier(3, 8, 253, 26, 101, 20, "HJKMN");
    b.s.cellRows = 124;
    b.s.cellColumns = 260;
    b.Occupy(20000, 0.35, 0.02);
    for (SampleSeat& s : b.s.seats)
        if (s.floorNo == 2 && s.y >= 84 && s.y < 86 && ((s.x >= 100 && s.x < 106) || (s.x >= 150 && s.x < 156)))
            s.kind = 'X';  // camera platforms
    b.s.prices = {{'A', 1880}, {'B', 1580}, {'C', 1280}, {'D', 980}, {'E', 880}, {'F', 780},
                  {'G', 680},  {'H', 580},  {'J', 480},  {'K', 380}, {'M', 280}, {'N', 180}};
    return b.s;
}

}  // namespace qor::platform::samples
