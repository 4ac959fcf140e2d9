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

// Returns null when the master is inactive, has no such field, or the field is not a dataset
// field.
TClientDataSet* NestedOf(TClientDataSet& master, const char* field) {
    TField* f = master.Active() ? master.FindField(field) : nullptr;
    return f && f->DataType() == FieldType::DataSet ? &f->NestedDataSet() : nullptr;
}

}  // namespace

// Pads to five digits, so 42 gives "00042"; a null serial gives empty text.
std::string TicketSerialText(const TField& serial) {
    return serial.IsNull() ? std::string() : FormatFloat("00000", serial.AsFloat());
}

// The ticket data reads the login group and the face's element source through callbacks, so a face
// set later is still seen.
void TCDTicketOfficeOrderShow::DeclareTicket() {
    CreateTicketData(cdsTicket, {[this] { return QORContext_.LoginGroupName(); },
                                 [this] { return ticketFace_ ? ticketFace_->GetElementSource() : nullptr; }});
}

void TCDTicketOfficeOrderShow::SetTicketData(const platform::DataPacket& ticket) { cdsTicket.SetData(ticket); }

// The face is stored even when null. Face and element sources are wired only while the main module
// exists.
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

// The controls show busy while the face is located. Idle's destructor clears the busy state even
// if locating throws. The result is always true.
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
