#pragma once
// Sections to draw: the datasets of the sale module as the seat map reads
// them (section with nested floors and rows, seats, prices), filled from a
// plain description. A small section for tests, a theatre hall of about
// 1,800 seats and an arena of 20,000 seats for pictures and speed.

#include <string>
#include <vector>

#include "ClientDataSet.h"

namespace qor::platform::samples {

struct SampleSeat {
    int code, floorNo, rowNo, seatNo, x, y;
    char level, kind, status;
};

struct SampleRow {
    int floorNo, rowNo;
    std::string name;
};

struct SampleFloor {
    int floorNo;
    std::string name;
};

struct SampleSection {
    std::string code, name;
    int cellRows = 0, cellColumns = 0;
    std::vector<SampleFloor> floors;
    std::vector<SampleRow> rows;
    std::vector<SampleSeat> seats;
    std::vector<std::pair<char, double>> prices;  // the real levels, in legend order
};

// The module's datasets: floors nested in the section, rows nested in the floor.
class TSeatMapData {
public:
    TClientDataSet cdsSection{"cdsSection"};
    TClientDataSet cdsSeat{"cdsSeat"};
    TClientDataSet cdsPrice{"cdsPrice"};
    TClientDataSet& cdsFloor() { return cdsSection.FieldByName("qryFloor").NestedDataSet(); }
    TClientDataSet& cdsRow() { return cdsFloor().FieldByName("qryRow").NestedDataSet(); }

    // Opens all three; the price list ends with the rows "L", "S", "X", "Y", "Z".
    void Load(const SampleSection& section);
};

// Binds a seat map (any type with the five source setters) to the datasets.
template <class Map>
void BindSeatMap(Map& map, TSeatMapData& data) {
    map.SetSectionSource(&data.cdsSection);
    map.SetFloorSource(&data.cdsFloor());
    map.SetRowSource(&data.cdsRow());
    map.SetSeatSource(&data.cdsSeat);
    map.SetPriceSource(&data.cdsPrice);
}

// Two floors: "一楼" rows 1-3 (Y 3-5, X 3-8, codes floor*100 + row*10 + seat),
// "二楼" rows 1-2 (Y 8-9, X 4-8). Levels A B C by row on the first floor,
// D and E on the second. Hidden 116; venue seat 126 (kind "Z"); reserved 136
// (kind "E"); held 113 and 213 ("B"), accounted 114 ("A"), issued 115 ("O").
SampleSection SmallSection();

// A theatre hall: stalls on two floors and a balcony, price levels by zone.
SampleSection Hall();

// An arena of exactly 20,000 seats: field, lower and upper tier.
SampleSection Arena();

}  // namespace qor::platform::samples
