// Small services of the seat-sale module on the main form: the rows of the
// section chooser, the section picture, the reprint of the last member
// receipt and the repair of interrupted printing.

#include <filesystem>
#include <fstream>
#include <optional>
#include <iterator>
#include <stdexcept>

#include "CADBPipe.h"
#include "CATicketOffice.h"
#include "CDTicketOfficeShow.h"
#include "Crypt.h"
#include "ProgramDir.h"
#include "QORDialog.h"
#include "RawReceipt.h"
#include "TicketData.h"
#include "TicketFace.h"
#include "TicketOfficeShowImpl.h"
#include "SeatSaleModuleParts.h"

namespace qor {

namespace fs = std::filesystem;
using platform::TClientDataSet;
using platform::Variant;

namespace {
using seat_sale::Impl;

// Reads in binary so encrypted picture bytes arrive unchanged. A file that cannot be opened throws
// runtime_error naming the path; an empty file gives an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("无法打开文件: " + path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A negative index, which FieldIndex gives for a missing column, yields empty text; so does any
// value that is not a string.
std::string TextAt(const platform::PacketRow& row, int index) {
    if (index < 0) return {};
    const Variant& v = row.values[static_cast<std::size_t>(index)];
    return v.IsString() ? v.GetString() : std::string();
}

// A missing field gives empty text instead of the exception FieldByName would raise.
std::string TextOf(const TClientDataSet& ds, const char* field) {
    const platform::TField* f = ds.FindField(field);
    return f ? f->AsString() : std::string();
}

}  // namespace

std::string SectionPicturePath(const std::string& name) {
    // The name comes from the server: it may only name a file inside the folder.
    const fs::path relative(name);
    // Also refuses names with a root name but no root, such as "C:pic.jpg", which are not absolute
    // yet leave the folder. Any ".." part is refused below: "hall/a.jpg" passes,
    // "hall/../../a.jpg" does not.
    if (name.empty() || relative.is_absolute() || relative.has_root_name()) return {};
    for (const fs::path& part : relative)
        if (part == "..") return {};
    return BesideProgram(std::string(kSectionPictureFolder) + name);
}

// --- the section picture ----------------------------------------------------------

std::vector<platform::TSectionChoice> ReadSectionsOfProduct(const std::string& contextText,
                                                            const std::string& productCode) {
    // FREESEATS counts the section's seats of the same node and product with STATUS 'F' and a KIND
    // other than 'X'. Rows come in ORDERNO then SECTIONCODE order, and the product code is bound
    // as a parameter.
    const platform::DataPacket packet = platform::TCADBPipe().GetData(
        contextText,
        "SELECT s.SECTIONCODE, s.CNAME, s.DESCRIPTION, s.BACKPIC, "
        "(SELECT count(*) FROM QOR_SEAT_SHOW t WHERE t.NODECODE = s.NODECODE AND t.PRODUCTCODE = s.PRODUCTCODE "
        "AND t.SECTIONCODE = s.SECTIONCODE AND t.STATUS = 'F' AND t.KIND <> 'X') AS FREESEATS "
        "FROM QOR_SECTION_SHOW s WHERE s.PRODUCTCODE = ? ORDER BY s.ORDERNO, s.SECTIONCODE",
        {Variant(productCode)});
    const int code = packet.FieldIndex("SECTIONCODE"), name = packet.FieldIndex("CNAME"),
              description = packet.FieldIndex("DESCRIPTION"), pic = packet.FieldIndex("BACKPIC"),
              free = packet.FieldIndex("FREESEATS");
    std::vector<platform::TSectionChoice> sections;
    for (const platform::PacketRow& row : packet.rows) {
        platform::TSectionChoice s{TextAt(row, code), TextAt(row, name), TextAt(row, description), TextAt(row, pic),
                                   0};
        // FreeSeats stays 0 when the column is missing or its value is not a number.
        if (free >= 0 && row.values[static_cast<std::size_t>(free)].IsNumber())
            s.FreeSeats = static_cast<int>(row.values[static_cast<std::size_t>(free)].AsNumber());
        sections.push_back(std::move(s));
    }
    return sections;
}

void TCDTicketOfficeShow::CloseSectionPicture() {
    if (pictureWindow_) pictureWindow_->ClosePicture();
    // The flag follows the request even without a picture window, so the toggle in
    // actShowSectionPICExecute stays consistent.
    SectionPictureShown_ = false;
}

void TCDTicketOfficeShow::ShowSectionPicture() {
    SectionPictureShown_ = true;
    if (pictureWindow_) pictureWindow_->ShowPicture();
}

// Always closes the shown picture first. An unusable name, or a path that is not a regular file,
// marks the picture unavailable and loads nothing. The is_regular_file overload with an error code
// never throws; an error reads as false.
void TCDTicketOfficeShow::LoadAndShowSectionPIC() {
    CloseSectionPicture();
    SectionPicture_ = screens_ ? screens_->SectionBackPIC() : std::string();
    const std::string path = SectionPicturePath(SectionPicture_);
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error)) {
        SectionPictureAvailable_ = false;
        return;
    }
    // Still throws if the file cannot be opened after the check; the availability flag is then
    // left as it was.
    const std::string stream = ReadWholeFile(path);
    if (pictureWindow_) {
        // Encrypted content is decrypted and handed over with its path; plain content is loaded
        // from the path itself.
        if (platform::TCrypt::CheckStreamIsEncrypt(stream))
            pictureWindow_->LoadEncryptedPicture(platform::TCrypt::DecryptStream(stream), path);
        else
            pictureWindow_->LoadPictureFile(path);
    }
    if (ShowMapPicture_ == "Y") ShowSectionPicture();
    SectionPictureAvailable_ = true;
}

// The path is checked on every press, so a picture removed since loading makes the press do
// nothing.
void TCDTicketOfficeShow::actShowSectionPICExecute() {
    const std::string path = SectionPicturePath(SectionPicture_);
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error)) return;
    if (!SectionPictureShown_)
        ShowSectionPicture();
    else
        CloseSectionPicture();
}

// --- the receipt reprint ------------------------------------------------------------

void TCDTicketOfficeShow::WriteRawStringToPrinter(const std::string& printer, const std::string& text) {
    SendRawReceipt(printer, text, true);
}

void TCDTicketOfficeShow::actAgainPrintInfoExecute() {
    // Cleared first, so without a saved receipt the reprint text stays empty.
    meoAgainPri_.clear();
    std::optional<std::vector<std::string>> lines = LoadReceiptFile();
    if (!lines) {
        platform::ShowPromptMessage(kNoReceiptText, platform::kCaptionPrompt);
        return;
    }
    meoAgainPri_ = std::move(*lines);
    WriteRawStringToPrinter(kReceiptPrinter, ReceiptDocument(meoAgainPri_));
}

// --- the repair of interrupted printing ----------------------------------------------

TClientDataSet* TCDTicketOfficeShow::cdsElement() const {
    // Null when the faces are closed, the field is missing, or it holds no nested dataset.
    platform::TField* field = cdsFace.Active() ? cdsFace.FindField("qryElement") : nullptr;
    return field && field->DataType() == platform::FieldType::DataSet ? &field->NestedDataSet() : nullptr;
}

// Binds this face to cdsTicket2, keeping repair tickets apart from cart printing, which uses
// cdsTicket. A null face only clears the pointer.
void TCDTicketOfficeShow::SetTicketFace(platform::ITicketFace* face) {
    ticketFace_ = face;
    if (!face) return;
    face->SetFaceSource(&cdsFace);
    face->SetElementSource(cdsElement());
    face->SetDataSource(&cdsTicket2);
}

void TCDTicketOfficeShow::LocateTicketFace() {
    // The faces may have been read anew: the control takes their elements again.
    if (ticketFace_) ticketFace_->SetElementSource(cdsElement());
    LocateSectionTicketFace(cdsFace, cdsSection, SectionCode_, ticketFace_);
}

bool TCDTicketOfficeShow::RepairSeat(std::int64_t seatCode) {
    platform::TCADBPipe pipe;
    TQORClientDataSet order("order");
    order.SetData(pipe.GetData(ContextText_,
                               "SELECT B.IsGift, B.SaleClassCode, B.PRODUCTCODE, A.OrderCode FROM QOR_SEAT_SHOW A "
                               "JOIN QOR_ORDER_SHOW B ON A.OrderCode = B.OrderCode WHERE A.SeatCode = ?",
                               {Variant(seatCode)}));
    // A seat with no order row sends empty gift, sale class and product to OutputTicket.
    const bool found = !order.IsEmpty();
    const std::string isGift = found ? TextOf(order, "IsGift") : std::string();
    const std::string saleClass = found ? TextOf(order, "SaleClassCode") : std::string();
    const std::string product = found ? TextOf(order, "PRODUCTCODE") : std::string();
    const std::string orderCode = found ? TextOf(order, "OrderCode") : std::string();

    TTicketOfficeShowImpl& impl = Impl();
    // The server issues a ticket once; a seat issued by a run whose printer
    // failed is answered that ticket again, a printed one none.
    cdsTicket2.SetData(impl.OutputTicket(seatCode, "1", isGift, saleClass, product));
    if (cdsTicket2.IsEmpty() || TextOf(cdsTicket2, "ORDERCODE").empty()) {
        // Another till prints it now: left to that till, and said so.
        if (const std::string elsewhere = impl.TicketPrintingElsewhere(seatCode, product); !elsewhere.empty())
            platform::ShowWarningMessage(platform::TicketPrintingElsewhereText(elsewhere), platform::kCaptionWarning);
        return false;
    }
    // The ticket's own order code, not the looked-up one, is used for printing and confirming.
    const std::string ticketOrder = TextOf(cdsTicket2, "ORDERCODE");
    // Runs before LocateTicketFace, which matches the faces against cdsSection and SectionCode_.
    GetSection();
    LocateTicketFace();
    // Without a face control nothing prints, yet the server is still asked whether the ticket
    // counts as printed, and that answer is returned.
    if (ticketFace_) impl.PrintIssuedTicket(ticketOrder, seatCode, [this] { ticketFace_->Print(); });
    return impl.TicketPrinted(ticketOrder, seatCode);
}

void TCDTicketOfficeShow::actrepSaleExecute() {
    bool ranToEnd = false;
    {
        struct Unfilter {
            TClientDataSet& ds;
            ~Unfilter() {
                try {
                    ds.SetFiltered(false);
                    ds.SetFilter("");
                } catch (...) {
                    // Leaving a scope that may be unwinding: nothing may escape.
                }
            }
        } unfilter{cdsSeat};
        if (cdsSeat.Active()) {
            // Only seats still in status 'A', issued but never confirmed printed, are repaired.
            cdsSeat.SetFilter("Status='A'");
            cdsSeat.SetFiltered(true);
        }
        if (!cdsSeat.Active() || cdsSeat.IsEmpty()) {
            platform::ShowMessage(kNoRepairSeatsText);
        } else if (platform::ShowConfirmMessage(kRepairConfirmText, platform::kCaptionConfirm) == platform::IDYES) {
            platform::TField& seat = cdsSeat.FieldByName("SEATCODE");
            // RepairSeat's result is ignored, so one seat failing does not stop the others. The
            // field reference is taken once and read on each row.
            for (cdsSeat.First(); !cdsSeat.Eof(); cdsSeat.Next()) RepairSeat(seat.AsLargeInt());
            ranToEnd = true;
        }
    }
    // Runs after the filter has been cleared, and only when the confirmed loop finished without
    // throwing.
    if (ranToEnd) actRefreshSeatExecute();
}

}  // namespace qor
