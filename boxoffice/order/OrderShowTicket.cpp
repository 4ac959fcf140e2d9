// The ticket data of the seat being printed and the choice of its face.

#include <cmath>
#include <exception>

#include "CDTicketOfficeOrderShow.h"
#include "CDTicketOfficeShow.h"
#include "Clock.h"
#include "Currency.h"
#include "FormatUtils.h"
#include "OrderShowInternal.h"
#include "QORDialog.h"
#include "StringUtils.h"
#include "TicketData.h"
#include "TicketFace.h"

namespace qor {

using namespace order_show;
using platform::FieldType;
using platform::TClientDataSet;
using platform::TField;
using platform::Variant;

namespace {

constexpr int kDueDaysWithoutNumber = 90;

TClientDataSet* NestedOf(TClientDataSet& master, const char* field) {
    TField* f = master.Active() ? master.FindField(field) : nullptr;
    return f && f->DataType() == FieldType::DataSet ? &f->NestedDataSet() : nullptr;
}

}  // namespace

int DueDays(TClientDataSet* elements) {
    if (!elements || !elements->Active() || elements->IsEmpty()) return 0;
    const TField* extra = elements->FindField("EXTRASTRING");
    if (!extra) return 0;
    int days = 0;
    // Read by position: the control's element rows keep their cursor.
    for (int recNo = 1; recNo <= elements->RecordCount(); ++recNo) {
        const Variant value = elements->ValueAt(recNo, *extra);
        if (!value.IsString()) continue;
        const std::string& text = value.GetString();
        if (LowerCase(text).find("duenum") == std::string::npos) continue;
        const auto bar = text.rfind('|');
        if (const auto n = TryStrToInt(bar == std::string::npos ? text : text.substr(bar + 1))) return *n;
        days = kDueDaysWithoutNumber;
    }
    return days;
}

std::string TicketSerialText(const TField& serial) {
    return serial.IsNull() ? std::string() : FormatFloat("00000", serial.AsFloat());
}

void TCDTicketOfficeOrderShow::DeclareTicket() {
    DeclareTicketData(cdsTicket);
    cdsTicket.AddCalcField("Duenum", FieldType::String, 50).DisplayLabel = "有效期";
    cdsTicket.AddCalcField("saleplace", FieldType::String, 50).DisplayLabel = "代售点";
    cdsTicket.OnCalcFields = [this](TClientDataSet& ds) { cdsTicketCalcFields(ds); };
    cdsTicket.AfterOpen = [this](TClientDataSet& ds) { cdsTicketAfterOpen(ds); };
    cdsTicket.CreateDataSet();
}

void TCDTicketOfficeOrderShow::SetTicketData(const platform::DataPacket& ticket) { cdsTicket.SetData(ticket); }

void TCDTicketOfficeOrderShow::cdsTicketCalcFields(TClientDataSet& ds) {
    TicketDataCalcFields(ds);
    ds.FieldByName("saleplace").SetAsString(QORContext_.LoginGroupName());
    const int days = DueDays(ticketFace_ ? ticketFace_->GetElementSource() : nullptr);
    ds.FieldByName("Duenum").SetAsString(FormatDateTime("yyyy年MM月dd日", IncDay(Today(), days)));
}

void TCDTicketOfficeOrderShow::cdsTicketAfterOpen(TClientDataSet& ds) { TicketDataAfterOpen(ds); }

void TCDTicketOfficeOrderShow::SetTicketFace(platform::ITicketFace* face) {
    ticketFace_ = face;
    if (!face) return;
    face->SetDataSource(&cdsTicket);
    TCDTicketOfficeShow* main = CDTicketOfficeShow;
    if (!main) return;
    face->SetFaceSource(&main->cdsFace);
    face->SetElementSource(NestedOf(main->cdsFace, "qryElement"));
}

void TCDTicketOfficeOrderShow::LocateTicketFace() {
    TCDTicketOfficeShow& main = Main();
    LocateSectionTicketFace(main.cdsFace, main.cdsSection, SectionCode_, ticketFace_);
}

bool TCDTicketOfficeOrderShow::GetTicketFace() {
    IOrderShowControls& controls = Controls();
    controls.SetBusy(true);
    struct Idle {
        IOrderShowControls& c;
        ~Idle() { c.SetBusy(false); }
    } idle{controls};
    LocateTicketFace();
    return true;
}

}  // namespace qor
