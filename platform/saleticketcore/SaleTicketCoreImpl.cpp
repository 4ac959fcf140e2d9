/*
 * Serves the ticket sale core: it settles and cancels orders through the shared order handler,
 * reports a performance's ticket style, checks operator privileges, builds seat lists from the
 * database and prints tickets. Printing loads the performance's ticket faces and the section into
 * datasets, binds them and a ticket dataset to the caller's face, then handles unprinted seats one
 * at a time: the server issues the ticket, the face prints it under the server's control, and the
 * server confirms it. The run stops at the first seat that fails, keeping the message in
 * printError_, and optional callbacks bracket the run and each ticket. Exceptions thrown in these
 * calls become result codes or empty answers, or false for the privilege checks. A seat list from
 * PrepareSeatInfoList marks seats already out, so a later print run picks up where an earlier one
 * stopped.
 */
#include "SaleTicketCoreImpl.h"

#include <exception>

#include "CADBPipe.h"
#include "CATicketFaceShow.h"
#include "CATicketOffice.h"
#include "CATicketPartitionShow.h"
#include "ClientDataSet.h"
#include "Clock.h"
#include "FormatUtils.h"
#include "OrderHandlerServer.h"
#include "QORContext.h"
#include "SPOrderHandler.h"
#include "TicketData.h"
#include "TicketFace.h"
#include "TicketOfficeProtocol.h"

namespace qor::platform {

namespace {

// Reads a field as text. A missing field, a null, or a value that is neither string nor integer
// gives "", so a float field reads as empty. Integers are converted with std::to_string.
std::string TextAt(const DataPacket& p, const PacketRow& row, const char* field) {
    const int i = p.FieldIndex(field);
    if (i < 0) return {};
    const Variant& v = row.values[static_cast<std::size_t>(i)];
    if (v.IsNull()) return {};
    if (v.IsString()) return v.GetString();
    if (v.IsInt()) return std::to_string(v.GetInt());
    return {};
}

// Reads a numeric field, giving 0 when the field is missing or its value is not a number.
double FloatAt(const DataPacket& p, const PacketRow& row, const char* field) {
    const int i = p.FieldIndex(field);
    if (i < 0) return 0;
    const Variant& v = row.values[static_cast<std::size_t>(i)];
    return v.IsNumber() ? v.AsNumber() : 0;
}

// The seat as the print events name it.
std::string PlaceOf(const TSaleSeatInfo& seat) {
    // Joins the non-empty parts with single spaces. For example, section "A", floor "", row "3"
    // and seat "12" give "A 3 12". All parts empty give "".
    std::string text;
    for (const std::string* part : {&seat.SectionName, &seat.FloorName, &seat.RowName, &seat.SeatNo}) {
        if (part->empty()) continue;
        if (!text.empty()) text += ' ';
        text += *part;
    }
    return text;
}

// The performance's faces and the section, placed on the section's face.
struct Faces {
    // faces holds every ticket face of the performance, and section holds the one section's data.
    TClientDataSet faces, section;

    // Fetches both datasets before checking either. It returns false only when the performance has
    // no faces, and then positions faces on the face the section uses. Exceptions from the fetches
    // reach the caller.
    bool Load(const std::string& context, const std::string& productCode, const std::string& sectionCode) {
        faces.SetData(TCATicketFaceShow().GetTicketFace(context, productCode));
        section.SetData(TCATicketPartitionShow().GetSection(context, productCode, sectionCode));
        if (faces.IsEmpty()) return false;
        LocateSectionTicketFace(faces, section, sectionCode, nullptr);
        return true;
    }
    // Reads the style of whichever face record is current, so it depends on the positioning done
    // in Load or by a later Locate.
    std::string Style() { return faces.FieldByName("TICKETSTYLE").AsString(); }
    // Returns the nested element dataset of the current face. It is null when the qryElement field
    // is absent or is not a dataset. The pointer points into faces and is valid only while this
    // object lives.
    TClientDataSet* Elements() {
        TField* f = faces.FindField("qryElement");
        return f && f->DataType() == FieldType::DataSet ? &f->NestedDataSet() : nullptr;
    }
};

// Builds a one-row pay packet marked Inserted, carrying the whole amount under one pay mode with
// empty name and remark.
DataPacket OnePayLine(const std::string& payMode, double money) {
    DataPacket pay;
    pay.fields = {{"PayModeCode", FieldType::String, 20, false, {}},
                  {"CName", FieldType::String, 20, false, {}},
                  {"PayMoney", FieldType::Float, 0, false, {}},
                  {"Remark", FieldType::String, 20, false, {}}};
    pay.rows.push_back({RowKind::Inserted, {Variant(payMode), Variant(""), Variant(money), Variant("")}, {}});
    return pay;
}

// Loads the operator's privileges with the "2" argument and asks for one privilege. Any exception
// counts as not granted.
bool Granted(const std::string& context, const char* privilege) {
    try {
        TSPOrderHandler privileges;
        privileges.InitialGetPrivileges(context, "2");
        return privileges.Granted(privilege);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Writes the style to the out parameter and also returns it. Both are empty when the performance
// has no faces or any step throws.
std::string TSaleTicketCoreImpl::GetTicketStyle(const std::string& context, const std::string& productCode,
                                                const std::string& sectionCode, std::string& ticketStyle) {
    ticketStyle.clear();
    try {
        Faces faces;
        if (faces.Load(context, productCode, sectionCode)) ticketStyle = faces.Style();
    } catch (const std::exception&) {
        ticketStyle.clear();
    }
    return ticketStyle;
}

// Passes the server's result code straight through. Only an exception is turned into kCoreFailed.
int TSaleTicketCoreImpl::Account(const std::string& context, const TSaleAccountCondition& condition,
                                 const DataPacket& payLines) {
    try {
        return SharedOrderHandlerServer()->AccountHandledOrder(context, condition.OrderCode,
                                                               condition.CreditCompanyCode, condition.MemberPassword,
                                                               payLines);
    } catch (const std::exception&) {
        return kCoreFailed;
    }
}

// Settles the order with a single pay line that puts the whole receivable amount on the
// condition's pay mode. The two unnamed parameters are not used.
int TSaleTicketCoreImpl::SaleAccount(const std::string& context, TSaleAccountCondition& condition,
                                     const std::string&, const std::vector<std::string>&) {
    return Account(context, condition, OnePayLine(condition.PayModeCode, condition.Receivables));
}

int TSaleTicketCoreImpl::SaleAccountByPayModes(const std::string& context, TSaleAccountCondition& condition,
                                               const std::string&, const std::vector<std::string>&,
                                               const DataPacket& payLines) {
    return Account(context, condition, payLines);
}

// printTime is cleared first and set only when this run prints at least one ticket.
int TSaleTicketCoreImpl::PrintTicket(const std::string& context, const std::string& productCode,
                                     const std::string& sectionCode, const std::string& ticketStyle,
                                     const std::string& saleClassCode, TSeatInfoList& seats, ITicketFace* face,
                                     std::string& printTime) {
    printTime.clear();
    return PrintUnprinted(context, productCode, sectionCode, ticketStyle, saleClassCode, seats, face, &printTime);
}

int TSaleTicketCoreImpl::RePrintTicket(const std::string& context, const std::string& orderCode,
                                       const std::string& productCode, const std::string& sectionCode,
                                       const std::string& ticketStyle, const std::string& saleClassCode,
                                       TSeatInfoList& seats, ITicketFace* face) {
    // Only the order's own seats are reprinted.
    for (const TSaleSeatInfo& seat : seats.Items)
        if (!seat.Printed && seat.OrderCode != orderCode) return kCoreFailed;
    // The reconcile road knows three answers: done, still partly, failed.
    const int result =
        PrintUnprinted(context, productCode, sectionCode, ticketStyle, saleClassCode, seats, face, nullptr);
    // Only these three codes leave this method: a missing ticket face, for example, also comes
    // back as kCoreFailed.
    return result == kCoreOk || result == kCorePartlyPrinted ? result : kCoreFailed;
}

// Seats already marked Printed are skipped. Each other seat is issued, printed and confirmed in
// list order, and the loop stops at the first seat that cannot be finished.
int TSaleTicketCoreImpl::PrintUnprinted(const std::string& context, const std::string& productCode,
                                        const std::string& sectionCode, const std::string& ticketStyle,
                                        const std::string& saleClassCode, TSeatInfoList& seats, ITicketFace* face,
                                        std::string* printTime) {
    // Cleared so that any message left afterwards belongs to this run.
    printError_.clear();
    if (!face) return kCoreFailed;
    // True when some seat was already printed on entry. A run that then prints nothing but stops
    // still reports partly printed instead of failed.
    const bool printedBefore = seats.Unprinted() < seats.Count();
    Faces faces;
    TClientDataSet ticket;
    try {
        // If a style is asked for and the current face has another, Locate moves faces to a face
        // with that style. Only when none exists is the run refused.
        if (!faces.Load(context, productCode, sectionCode)) return kCoreNoTicketFace;
        if (!ticketStyle.empty() && faces.Style() != ticketStyle &&
            !faces.faces.Locate("TICKETSTYLE", Variant(ticketStyle)))
            return kCoreNoTicketFace;
        TQORContext ctx;
        ctx.SetAsString(context);
        // The ticket dataset gets two providers: the sale place, captured by value from the login
        // group, and the face's current element source.
        CreateTicketData(ticket, {[salePlace = ctx.LoginGroupName()] { return salePlace; },
                                  [face] { return face->GetElementSource(); }});
        // Binds the face, then its elements, then the data, and refreshes the face and elements.
        // The element dataset lives inside faces.faces, which stays alive until the detach at the
        // end.
        face->SetFaceSource(&faces.faces);
        face->SetElementSource(faces.Elements());
        face->SetDataSource(&ticket);
        face->UpdateFace();
        face->UpdateElements();
    } catch (const std::exception&) {
        // A setup failure returns before any callback runs or any ticket is issued.
        return kCoreFailed;
    }

    // Called once per run, and only when setup has succeeded.
    if (beforeTickets_) beforeTickets_();
    TCATicketOffice office;
    int printed = 0;
    bool stopped = false;
    for (TSaleSeatInfo& seat : seats.Items) {
        if (seat.Printed) continue;
        const std::string place = PlaceOf(seat);
        if (beforeATicket_) beforeATicket_(place);
        try {
            // Issued by an earlier run whose print failed: the server answers
            // the same ticket again, never a second one.
            DataPacket row = office.OutputTicket(context, seat.SeatCode, "1", seat.IsGift ? "Y" : "N",
                                                 seat.SaleClassCode.empty() ? saleClassCode : seat.SaleClassCode,
                                                 productCode);
            if (row.rows.empty()) {
                // Another till prints it now: left to that till, and said so.
                if (const std::string elsewhere = office.TicketPrintingElsewhere(context, seat.SeatCode, productCode);
                    !elsewhere.empty())
                    printError_ = TicketPrintingElsewhereText(elsewhere) + "；若该售票点已停止打印，" +
                                  std::to_string(kTicketPrintClaimMinutes) + "分钟后可重新打印";
                stopped = true;
                break;
            }
            // The barcode is kept on the seat even if printing then fails. The issued row becomes
            // the ticket data, so the face prints this seat's values.
            seat.TicketCode = TextAt(row, row.rows.front(), "BARCODE");
            ticket.SetData(row);
            const std::string orderCode = TextAt(row, row.rows.front(), "ORDERCODE");
            try {
                // The server drives the print through the callback. A thrown error leaves its text
                // in printError_ and ends the run at this seat.
                office.PrintIssuedTicket(context, orderCode, seat.SeatCode, [face] { face->Print(); });
            } catch (const std::exception& e) {
                printError_ = e.what();
                stopped = true;
                break;
            }
            // Printed only once the server knows it; else the next run prints it.
            if (!office.TicketPrinted(context, orderCode, seat.SeatCode)) {
                // Stops without a message; the seat stays unprinted and the next run handles it.
                stopped = true;
                break;
            }
        } catch (const std::exception& e) {
            // The server's word, such as a print another till took over.
            printError_ = e.what();
            stopped = true;
            break;
        }
        // A seat is marked printed only after issue, print and confirmation have all succeeded.
        seat.Printed = true;
        ++printed;
        if (afterATicket_) afterATicket_(place);
    }
    // "打印完毕" only when every ticket is out.
    if (afterTickets_ && !stopped) afterTickets_();
    // The time of this run's end, set only when at least one ticket came out.
    if (printTime && printed > 0) *printTime = FormatDateTime("yyyy-mm-dd hh:nn:ss", Now());
    // Detach the face from this run's datasets.
    face->SetDataSource(nullptr);
    face->SetElementSource(nullptr);
    face->SetFaceSource(nullptr);
    if (!stopped) return kCoreOk;
    // Stopping counts as partly printed if any seat is out, now or from before. For example, with
    // 3 seats, 1 printed earlier, and a stop at the next one, the result is kCorePartlyPrinted.
    return printed > 0 || printedBefore ? kCorePartlyPrinted : kCoreFailed;
}

bool TSaleTicketCoreImpl::CanHandleOrder(const std::string& context, const std::string&) {
    // The order code is not used; only the operator's privilege decides.
    return Granted(context, "CanHandleOrder");
}

bool TSaleTicketCoreImpl::CanCancelOrder(const std::string& context, const std::string&) {
    // The order code is not used; only the operator's privilege decides.
    return Granted(context, "CanCancelOrder");
}

void TSaleTicketCoreImpl::PrepareSeatInfoList(TSeatInfoList& seats, const std::vector<std::string>& seatCodes,
                                              const std::string& context, const std::string& productCode,
                                              const std::string& saleClassCode, bool isGift) {
    // The list is emptied first, so an empty or all-invalid code list leaves no seats.
    seats.Clear();
    if (seatCodes.empty()) return;
    TQORContext ctx;
    ctx.SetAsString(context);
    // The login node code and product code fill the first two placeholders. Each seat code that
    // std::stoll accepts adds a value and a "?" to the IN list, and codes it rejects are skipped.
    std::vector<Variant> params{Variant(ctx.LoginNodeCode()), Variant(productCode)};
    std::string in;
    for (const std::string& code : seatCodes) {
        try {
            params.emplace_back(static_cast<std::int64_t>(std::stoll(code)));
        } catch (const std::exception&) {
            continue;
        }
        in += in.empty() ? "?" : ", ?";
    }
    if (in.empty()) return;
    // Seats are read with section, floor and row names. The price is the order's discount price
    // for the price level if there is one, else the performance's list price. Seat codes not found
    // simply yield no row.
    const DataPacket p = TCADBPipe().GetData(
        context,
        "SELECT s.SEATCODE, s.ORDERCODE, s.SECTIONCODE, sec.CNAME AS SECTIONNAME, f.NAME AS FLOORNAME, "
        "r.NAME AS ROWNAME, s.SEATNO, s.PRICELEVEL, s.STATUS, coalesce(d.TICKETPRICE, pr.PRICE) AS PRICE "
        "FROM QOR_SEAT_SHOW s "
        "LEFT JOIN QOR_SECTION_SHOW sec ON sec.NODECODE = s.NODECODE AND sec.PRODUCTCODE = s.PRODUCTCODE "
        "AND sec.SECTIONCODE = s.SECTIONCODE "
        "LEFT JOIN QOR_FLOOR_SHOW f ON f.NODECODE = s.NODECODE AND f.PRODUCTCODE = s.PRODUCTCODE "
        "AND f.SECTIONCODE = s.SECTIONCODE AND f.FLOORNO = s.FLOORNO "
        "LEFT JOIN QOR_ROW_SHOW r ON r.NODECODE = s.NODECODE AND r.PRODUCTCODE = s.PRODUCTCODE "
        "AND r.SECTIONCODE = s.SECTIONCODE AND r.FLOORNO = s.FLOORNO AND r.ROWNO = s.ROWNO "
        "LEFT JOIN QOR_ORDER_DISCOUNT_SHOW d ON d.NODECODE = s.NODECODE AND d.ORDERCODE = s.ORDERCODE "
        "AND d.PRICELEVEL = s.PRICELEVEL "
        "LEFT JOIN QOR_PRICE_SHOW pr ON pr.NODECODE = s.NODECODE AND pr.PRODUCTCODE = s.PRODUCTCODE "
        "AND pr.PRICELEVEL = s.PRICELEVEL "
        "WHERE s.NODECODE = ? AND s.PRODUCTCODE = ? AND s.SEATCODE IN (" +
            in + ") ORDER BY s.SECTIONCODE, s.FLOORNO, s.ROWNO, s.SEATNO",
        params);
    for (const PacketRow& row : p.rows) {
        TSaleSeatInfo seat;
        // SEATCODE read as text, including an integer turned into text, is parsed back to a
        // number.
        seat.SeatCode = std::stoll(TextAt(p, row, "SEATCODE"));
        seat.OrderCode = TextAt(p, row, "ORDERCODE");
        seat.SectionCode = TextAt(p, row, "SECTIONCODE");
        seat.SectionName = TextAt(p, row, "SECTIONNAME");
        seat.FloorName = TextAt(p, row, "FLOORNAME");
        seat.RowName = TextAt(p, row, "ROWNAME");
        seat.SeatNo = TextAt(p, row, "SEATNO");
        seat.PriceLevel = TextAt(p, row, "PRICELEVEL");
        // A gift seat is priced 0 whatever the database says.
        seat.Price = isGift ? 0 : FloatAt(p, row, "PRICE");
        seat.SaleClassCode = saleClassCode;
        seat.IsGift = isGift;
        // A seat whose ticket is out was printed by an earlier take.
        seat.Printed = TextAt(p, row, "STATUS") == "O";
        seats.Items.push_back(std::move(seat));
    }
}

// Cancels through the shared order handler, passing its code through. An exception becomes
// kCoreFailed.
int TSaleTicketCoreImpl::CancelForeBook(const std::string& context, const std::string& orderCode) {
    try {
        return SharedOrderHandlerServer()->CancelHandledOrder(context, orderCode);
    } catch (const std::exception&) {
        return kCoreFailed;
    }
}

// Each call creates a separate instance with its own print state and callbacks.
std::shared_ptr<ISaleTicketCore> NewSaleTicketCore() { return std::make_shared<TSaleTicketCoreImpl>(); }

}  // namespace qor::platform
