/*
 * Builds the delivery note's one-row data packet from an order and its seats, prints it through
 * the functions it is given, and reads or sets the user's CUPS default destination.
 * ShippingListItems makes the items text and total. ShippingListPacket puts them beside the
 * order's own fields. PrintOrderShippingList builds the packet and calls Print, then puts the
 * default printer back to the remembered one whether printing returns or throws.
 * CupsDefaultPrinter and SetCupsDefaultPrinter are the default-printer functions the package
 * passes in.
 */
#include "OrderShippingList.h"

#include <cups/cups.h>

#include <cmath>
#include <iterator>
#include <utility>

#include "Clock.h"
#include "FormatUtils.h"
#include "OrderHandlerCommon.h"
#include "QORDialog.h"

namespace qor {

using platform::DataPacket;
using platform::FieldType;
using platform::PacketRow;
using platform::Variant;

TShippingItems ShippingListItems(const TodrHOrderInfoRecord& order, const TodrHSeatInfoList& seats) {
    TShippingItems items;
    items.Text = FormatDateTime("mm月dd日", order.ProductHappenTime) + "《" + order.ProductName + "》";
    int onLine = 0;
    // Only a seat with the same level as the seat just before it is skipped, so a level that comes
    // back after another level is listed again.
    const std::string* previousLevel = nullptr;
    for (int i = 0; i < seats.Count(); ++i) {
        const TodrHSeatInfoRecord& seat = seats[i];
        if (previousLevel && *previousLevel == seat.PriceLevel) continue;
        previousLevel = &seat.PriceLevel;
        // onLine is 0 or 1. For example, three levels give the header, then CR LF with items 1 and
        // 2, then CR LF with item 3.
        if (onLine == 0) items.Text += "\r\n";
        items.Text += FormatFloat("0.##", seat.Price) + "×" + std::to_string(seat.SeatAmount) + " ";
        onLine = (onLine + 1) % 2;
        // Only the first seat of each run of one level adds its TotalPrice, because skipped seats
        // never reach this line.
        items.Total += seat.TotalPrice;
    }
    return items;
}

namespace {

// Texts of the set forms are dropped to the minute, as the note shows them.
Variant Minutes(DateTime t) { return Variant(StrToDateTime(FormatDateTime("yyyy-mm-dd hh:nn", t))); }

}  // namespace

DataPacket ShippingListPacket(const TodrHOrderInfoRecord& order, const TodrHSeatInfoList& seats, DateTime now,
                              const std::string& loginUserName) {
    DataPacket p;
    const std::pair<const char*, FieldType> fields[] = {
        {"Ordercode", FieldType::String},     {"OrderDate", FieldType::DateTime},
        {"CustomerName", FieldType::String},  {"CustomerPhone", FieldType::String},
        {"OrderFrom", FieldType::String},     {"ShippingAddress", FieldType::String},
        {"ShippingTime", FieldType::DateTime}, {"ShippingUser", FieldType::String},
        {"InvoiceHeader", FieldType::String}, {"Comment", FieldType::String},
        {"ProductName", FieldType::String},   {"ProductHappenTime", FieldType::DateTime},
        {"PlaceName", FieldType::String},     {"TotalPrice", FieldType::Currency},
        {"ItemsInfo", FieldType::String},
    };
    // Matched to fields by position, so a new field needs its size at the same index. The
    // date-time and currency fields take 0.
    const int sizes[] = {8, 0, 20, 24, 20, 100, 0, 20, 64, 128, 64, 0, 64, 0, 500};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        platform::FieldDef def;
        def.name = fields[i].first;
        def.type = fields[i].second;
        def.size = sizes[i];
        p.fields.push_back(std::move(def));
    }
    const TShippingItems items = ShippingListItems(order, seats);
    PacketRow row;
    // Values follow the field order above. The phone is the cellphone, or the telephone when the
    // cellphone is empty.
    row.values = {
        Variant(order.OrderCode),
        Minutes(order.OrderTime),
        Variant(order.CustomerName),
        Variant(order.CustomerCellPhone.empty() ? order.CustomerTel : order.CustomerCellPhone),
        Variant(order.OrderFrom.Name),
        Variant(order.ShippingAddress),
        Variant(now),
        Variant(loginUserName),
        Variant(order.InvoiceHead),
        Variant(order.ShippingComment),
        Variant(order.ProductName),
        Minutes(order.ProductHappenTime),
        Variant(order.PlaceName),
        Variant(items.Total),
        Variant(items.Text),
    };
    p.rows.push_back(std::move(row));
    return p;
}

bool PrintOrderShippingList(TodrHOrderInfoRecord& order, const std::string& printerName,
                            const std::string& rememberedDefault, const TShippingListPrinting& printing) {
    if (printerName.empty()) {
        platform::ShowPromptMessage(kShippingPrinterMissing, "操作提示");
        return false;
    }
    // The print time and the user are taken when the note is printed, not when the order was read.
    const DataPacket packet = ShippingListPacket(order, order.GetSeats(), Now(), _odrHContext().LoginUserName());
    // Writes only when a default was remembered and differs from the current one, so an unchanged
    // default is never set again.
    auto restore = [&] {
        if (!rememberedDefault.empty() && printing.DefaultPrinter() != rememberedDefault)
            printing.SetDefaultPrinter(rememberedDefault);
    };
    try {
        printing.Print(packet, printerName);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return true;
}

std::string CupsDefaultPrinter() {
    cups_dest_t* dests = nullptr;
    // With no destinations the count is 0 and the name stays "". If several are marked default,
    // the last one wins.
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::string name;
    for (int i = 0; i < count; ++i)
        if (dests[i].is_default) name = dests[i].name;
    cupsFreeDests(count, dests);
    return name;
}

void SetCupsDefaultPrinter(const std::string& name) {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // Every entry is rewritten: only the destination with this name and no instance becomes the
    // default. A name that matches none leaves no default, and the list is then saved back.
    for (int i = 0; i < count; ++i) dests[i].is_default = !dests[i].instance && name == dests[i].name;
    cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests);
    cupsFreeDests(count, dests);
}

}  // namespace qor
