/*
 * Builds the datasets the printing tests read. LoadDemoFaces copies the demo database into the
 * test's folder, connects the embedded server to it, logs in and loads the real faces of a
 * product. MakeFace, MakeElements and MakeTicket instead build single-purpose datasets in memory.
 * Each Make function closes its dataset, replaces every field definition and creates it anew, so
 * calling one again on the same dataset drops the earlier rows and layout. ElementsOf follows
 * whichever face row the faces dataset currently stands on.
 */
#include "TicketFixtures.h"

#include "CATicketFaceShow.h"
#include "EmbeddedServer.h"
#include "OrderPackets.h"
#include "QORContext.h"
#include "ValueConvert.h"

#include <stdexcept>

namespace qor::platform::testing {

void LoadDemoFaces(const TempDir& dir, const std::string& product, TClientDataSet& faces) {
    const std::string file = dir.File("qor.db");
    CopyDemoDatabase(file);
    EmbeddedServer::Connect(file);
    // Login answers an empty optional on refusal; throwing here stops the test before a face read
    // runs with no logged-in operator.
    if (!Server().Login("lina", kDemoPassword)) throw std::runtime_error("demo login refused");
    qor::TQORContext context;
    // The context is set by hand with only node and user code, not through OperatorContext, so
    // every other context field keeps its default.
    context.SetLoginNodeCode("01");
    context.SetLoginUserCode("lina");
    faces.SetData(TCATicketFaceShow().GetTicketFace(context.AsString(), product));
    // Positions the current row on style "1", which is the face whose nested element rows
    // ElementsOf then returns.
    faces.Locate("TICKETSTYLE", Variant("1"));
}

// Returns the nested dataset of the current face row, so it changes when faces is moved to another
// row.
TClientDataSet& ElementsOf(TClientDataSet& faces) { return faces.FieldByName("qryElement").NestedDataSet(); }

void MakeTicket(TClientDataSet& ticket, const TicketValues& v) {
    ticket.Close();
    std::vector<FieldDef>& defs = ticket.FieldDefs();
    // Assigning TicketLayout() first throws away any earlier definitions; the five calculated
    // fields must be appended after it, or the assignment would drop them.
    defs = TicketLayout();
    defs.push_back({"FULLSEATNAME", FieldType::String, 100, false, {}});
    defs.push_back({"QRCODE", FieldType::String, 100, false, {}});
    defs.push_back({"DAYOFWEEK", FieldType::String, 10, false, {}});
    defs.push_back({"Duenum", FieldType::String, 50, false, {}});
    defs.push_back({"saleplace", FieldType::String, 50, false, {}});
    ticket.CreateDataSet();
    ticket.Append();
    ticket.FieldByName("BARCODE").SetAsString(v.barcode);
    ticket.FieldByName("PARVALUE").SetAsFloat(v.parValue);
    ticket.FieldByName("SECTIONNAME").SetAsString(v.section);
    ticket.FieldByName("FLOORNAME").SetAsString(v.floor);
    ticket.FieldByName("ROWNAME").SetAsString(v.row);
    ticket.FieldByName("SEATNAME").SetAsString(v.seat);
    // The performance time is fixed, and DAYOFWEEK below is fixed text naming its weekday, so
    // changing one needs the other changed too.
    ticket.FieldByName("HAPPENTIME").SetAsDateTime(EncodeDateTime(2026, 12, 20, 19, 30));
    ticket.FieldByName("ORDERNO").SetAsString(v.orderNo);
    ticket.FieldByName("TICKETSERIAL").SetAsInteger(v.serial);
    ticket.FieldByName("ORDERCODE").SetAsString("00000042");
    ticket.FieldByName("PRICEMARK").SetAsString(v.priceMark);
    // With the default values this gives "池座 一楼 5排 12座".
    ticket.FieldByName("FULLSEATNAME").SetAsString(v.section + " " + v.floor + " " + v.row + " " + v.seat + "座");
    // The order number, a plus sign, then the barcode, e.g. "0001+" followed by the default
    // barcode.
    ticket.FieldByName("QRCODE").SetAsString(v.orderNo + "+" + v.barcode);
    ticket.FieldByName("DAYOFWEEK").SetAsString("星期天");
    ticket.FieldByName("Duenum").SetAsString("2027年03月20日");
    ticket.FieldByName("saleplace").SetAsString(v.salePlace);
    ticket.Post();
}

void MakeFace(TClientDataSet& faces, int width, int height, const std::string& printName,
              const std::string& picture) {
    faces.Close();
    faces.FieldDefs().clear();
    // TICKETSTYLE is always set to "1", the style LoadDemoFaces locates, so code that looks for
    // that style finds this row.
    for (const char* name : {"TICKETSTYLE", "CNAME", "PRINTNAME", "BACKPIC"})
        faces.FieldDefs().push_back({name, FieldType::String, 128, false, {}});
    for (const char* name : {"TICKETWIDTH", "TICKETHEIGHT"})
        faces.FieldDefs().push_back({name, FieldType::SmallInt, 0, false, {}});
    faces.CreateDataSet();
    faces.Append();
    faces.FieldByName("TICKETSTYLE").SetAsString("1");
    faces.FieldByName("CNAME").SetAsString("测试票面");
    faces.FieldByName("TICKETWIDTH").SetAsInteger(width);
    faces.FieldByName("TICKETHEIGHT").SetAsInteger(height);
    faces.FieldByName("PRINTNAME").SetAsString(printName);
    faces.FieldByName("BACKPIC").SetAsString(picture);
    faces.Post();
}

void MakeElements(TClientDataSet& elements, const std::vector<ElementRow>& rows) {
    elements.Close();
    elements.FieldDefs().clear();
    // Text columns are 255 wide and numeric columns are plain integers, whatever the server's own
    // widths are.
    for (const char* name : {"ELEMENTTYPE", "CAPTION", "DATAFIELD", "FONTNAME", "FONTSTYLE", "ALIGNMENT", "EXTRASTRING"})
        elements.FieldDefs().push_back({name, FieldType::String, 255, false, {}});
    for (const char* name : {"ELEMENTNO", "FONTSIZE", "FONTCOLOR", "ELEMENTLEFT", "ELEMENTTOP", "ELEMENTWIDTH",
                             "ELEMENTHEIGHT", "ROTATION"})
        elements.FieldDefs().push_back({name, FieldType::Integer, 0, false, {}});
    elements.CreateDataSet();
    for (const ElementRow& row : rows) {
        elements.Append();
        elements.FieldByName("ELEMENTNO").SetAsInteger(row.number);
        elements.FieldByName("ELEMENTTYPE").SetAsString(row.type);
        elements.FieldByName("CAPTION").SetAsString(row.caption);
        elements.FieldByName("DATAFIELD").SetAsString(row.field);
        elements.FieldByName("FONTNAME").SetAsString(row.fontName);
        elements.FieldByName("FONTSIZE").SetAsInteger(row.fontSize);
        elements.FieldByName("FONTCOLOR").SetAsInteger(row.color);
        elements.FieldByName("FONTSTYLE").SetAsString(row.style);
        elements.FieldByName("ELEMENTLEFT").SetAsInteger(row.left);
        elements.FieldByName("ELEMENTTOP").SetAsInteger(row.top);
        elements.FieldByName("ELEMENTWIDTH").SetAsInteger(row.width);
        elements.FieldByName("ELEMENTHEIGHT").SetAsInteger(row.height);
        elements.FieldByName("ALIGNMENT").SetAsString(row.align);
        elements.FieldByName("ROTATION").SetAsInteger(row.rotation);
        elements.FieldByName("EXTRASTRING").SetAsString(row.extra);
        elements.Post();
    }
    // Rewinds to the first element so readers start at row one; with no rows the dataset is simply
    // empty.
    elements.First();
}

}  // namespace qor::platform::testing
