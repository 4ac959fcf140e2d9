#pragma once
// The delivery note's one-row packet for an order, and the order's items
// text: one item per price level, two items a line.

#include <functional>
#include <string>

#include "DataPacket.h"
#include "OrderHandlerTypes.h"

namespace qor {

inline constexpr const char* kShippingPrinterMissing = "请先设置配送单打印机名称！";

struct TShippingItems {
    std::string Text;  // ItemsInfo
    double Total = 0;  // TotalPrice
};

// "MM月DD日《name》", then for each seat whose price level differs from the
// previous seat's its price ("0.##") + "×" + SeatAmount; every line of one or
// two items begins with CR LF, each item is followed by a blank.
TShippingItems ShippingListItems(const TodrHOrderInfoRecord& order, const TodrHSeatInfoList& seats);

// The fifteen fields in their order, one row for the order.
platform::DataPacket ShippingListPacket(const TodrHOrderInfoRecord& order, const TodrHSeatInfoList& seats,
                                        DateTime now, const std::string& loginUserName);

// What printing the note goes through; the package's are the delivery-note
// printer and the CUPS default destination of the user.
struct TShippingListPrinting {
    std::function<void(const platform::DataPacket& packet, const std::string& printerName)> Print;
    std::function<std::string()> DefaultPrinter;
    std::function<void(const std::string& name)> SetDefaultPrinter;
};

// "打印配送单": without a printer name a prompt and nothing printed (false);
// else the order's note (its seats loaded if needed) on that printer, and the
// default printer put back to `rememberedDefault` when printing changed it.
bool PrintOrderShippingList(TodrHOrderInfoRecord& order, const std::string& printerName,
                            const std::string& rememberedDefault, const TShippingListPrinting& printing);

// The user's default CUPS destination ("" when none), and setting it.
std::string CupsDefaultPrinter();
void SetCupsDefaultPrinter(const std::string& name);

}  // namespace qor
