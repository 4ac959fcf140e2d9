#pragma once
// What the screens drive of the ticket-face control: three data sources (the
// face rows, the element rows of that face, the ticket data), a printer name,
// the rebuild after the sources moved, and printing the current ticket row.
// The control itself (TQORTicketFace) is a Qt widget; logic code holds it
// through this interface.

#include <string>

namespace qor::platform {

class TClientDataSet;

class ITicketFace {
public:
    virtual ~ITicketFace() = default;

    virtual void SetFaceSource(TClientDataSet* faces) = 0;
    virtual void SetElementSource(TClientDataSet* elements) = 0;
    virtual void SetDataSource(TClientDataSet* ticket) = 0;
    virtual TClientDataSet* GetElementSource() const = 0;
    virtual void SetPrinterName(const std::string& name) = 0;
    virtual std::string PrinterName() const = 0;

    // Takes the current face row's size and picture.
    virtual void UpdateFace() = 0;
    // Lays the element rows of the current face out again.
    virtual void UpdateElements() = 0;
    virtual void Repaint() = 0;
    // Prints the current row of the data source with the current face; errors
    // of the printer raise, nothing is answered.
    virtual void Print() = 0;
};

}  // namespace qor::platform
