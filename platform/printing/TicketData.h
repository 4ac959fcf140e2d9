#pragma once
// The ticket data of a seat being printed and the choice of its face, shared
// by every road that prints a ticket (the sale dialog's module, the main
// form's repair of interrupted printing, the take-tickets core): one ticket
// row from the server's ticket issue with its calculated fields, and the face
// of the section with its pictures fitted.

#include <functional>
#include <string>
#include <vector>

#include "ClientDataSet.h"
#include "DataPacket.h"

namespace qor {

namespace platform {
class ITicketFace;
}

// The fields of one ticket row as the server issues it.
std::vector<platform::FieldDef> TicketDataLayout();
// Declares the layout and the calculated FULLSEATNAME, QRCODE and DAYOFWEEK
// on an empty dataset; the caller adds its own and creates it.
void DeclareTicketData(platform::TClientDataSet& ds);
// FULLSEATNAME, QRCODE and DAYOFWEEK of the current row.
void TicketDataCalcFields(platform::TClientDataSet& ds);
// From the current row to the last, a PARVALUE with a fractional part is
// rounded to 0.01; the cursor stays.
void TicketDataAfterOpen(platform::TClientDataSet& ds);

// What a face may name beside the issued row, from where the ticket comes
// out: the sale point ("saleplace") and the element rows of the face in use,
// whose "duenum|N" element gives "Duenum", the date N days on.
struct TicketDataSources {
    std::function<std::string()> SalePlace;
    std::function<platform::TClientDataSet*()> Elements;
};
// The ticket data of every printing road, made in this one place: the issued
// row's layout with every calculated field a face may name (FULLSEATNAME,
// QRCODE, DAYOFWEEK, Duenum, saleplace), its events, created.
void CreateTicketData(platform::TClientDataSet& ds, TicketDataSources sources);
// The valid days of the first readable "duenum" element (90 for one without
// a number), 0 without such an element.
int DueDays(platform::TClientDataSet* elements);

// The element text with its picture part (after the last "|") replaced.
std::string FitPIC(const std::string& text, const std::string& picture);
// "星期" and the day of the date.
std::string DayOfWeekText(platform::DateTime value);

// Positions `faces` on the face of the section (by section code for a row of
// SectionType "2", by the section's group otherwise; the general face "1"
// when no other matched), fits the picture elements of that face to the
// section's BACKPIC (an error is shown, "错误") and rebuilds `face`.
void LocateSectionTicketFace(platform::TClientDataSet& faces, platform::TClientDataSet& section,
                             const std::string& sectionCode, platform::ITicketFace* face);

}  // namespace qor
