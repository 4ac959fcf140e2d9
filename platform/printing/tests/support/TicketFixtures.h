#pragma once
// Demo ticket faces and a made-up ticket row, for the printing tests, the
// snapshot and the benchmark.

#include <cstdint>
#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "TestFiles.h"

namespace qor::platform::testing {

// The hall's performance, its faces "1" (general) and "2" (balcony).
inline constexpr const char* kDemoHallProduct = "P0000001";

// Makes a fresh demo database in `dir`, connects it as the process's server
// and loads the faces of `product` into `faces` (on the face of style "1";
// the element rows are the nested field qryElement).
void LoadDemoFaces(const TempDir& dir, const std::string& product, TClientDataSet& faces);
TClientDataSet& ElementsOf(TClientDataSet& faces);

struct TicketValues {
    std::string barcode = "202612200001000000004217";
    double parValue = 180;
    std::string section = "池座";
    std::string floor = "一楼";
    std::string row = "5排";
    std::string seat = "12";
    std::string orderNo = "0001";
    int serial = 42;
    std::string priceMark = "A";
    std::string salePlace = "总售票处";
};

// One ticket row in the server's ticket layout with the box office's
// calculated fields (FULLSEATNAME, QRCODE, DAYOFWEEK, Duenum, saleplace) as
// plain fields; the performance on Sunday 2026-12-20 at 19:30.
void MakeTicket(TClientDataSet& ticket, const TicketValues& values = {});

// One face row: TICKETSTYLE "1", CNAME, TICKETWIDTH, TICKETHEIGHT, PRINTNAME, BACKPIC.
void MakeFace(TClientDataSet& faces, int width, int height, const std::string& printName = {},
              const std::string& picture = {});

// Element rows in the server's columns.
struct ElementRow {
    int number = 0;
    std::string type, caption, field, extra, style;
    std::int64_t color = 0;
    int rotation = 0;
    std::string align = "L";
    int left = 0, top = 0, width = 100, height = 20;
    int fontSize = 0;
    std::string fontName;
};
void MakeElements(TClientDataSet& elements, const std::vector<ElementRow>& rows);

}  // namespace qor::platform::testing
