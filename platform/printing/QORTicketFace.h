#pragma once
// The ticket-face control: three data sources (face rows, the element rows of
// the current face, the ticket data), a printer name, and printing the current
// ticket row. Hidden unless a screen shows it; shown, it paints the face at
// its own size.

#include <QWidget>

#include <string>
#include <vector>

#include "TicketFace.h"
#include "TicketFaceLayout.h"

namespace qor::platform {

class TQORTicketFace : public QWidget, public ITicketFace {
    Q_OBJECT

public:
    explicit TQORTicketFace(QWidget* parent = nullptr);

    void SetFaceSource(TClientDataSet* faces) override;
    void SetElementSource(TClientDataSet* elements) override;
    void SetDataSource(TClientDataSet* ticket) override;
    TClientDataSet* GetElementSource() const override { return elements_; }
    void SetPrinterName(const std::string& name) override { printerName_ = name; }
    std::string PrinterName() const override { return printerName_; }

    void UpdateFace() override;
    void UpdateElements() override;
    void Repaint() override { update(); }
    // To the printer of the set name (else the face's PRINTNAME), which must
    // exist, accept the job and show it taken; while printing goes to the
    // spool folder, one PNG at 200 dpi in spool/<printer name, or "tickets">/.
    // Raises PrintError.
    void Print() override;

    // Design mode outlines every element.
    bool InDesign() const { return inDesign_; }
    void SetInDesign(bool inDesign);

    // The face as it prints the current ticket row now.
    TicketPage CurrentPage() const;
    // The spool file of the last Print; empty when a printer took it.
    const std::string& LastSpoolFile() const { return lastSpoolFile_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TClientDataSet* faces_ = nullptr;
    TClientDataSet* elements_ = nullptr;
    TClientDataSet* ticket_ = nullptr;
    std::string printerName_;
    bool inDesign_ = false;
    bool faceRead_ = false, elementsRead_ = false;
    TicketFace face_;
    std::vector<TicketElement> elementRows_;
    std::string lastSpoolFile_;
};

}  // namespace qor::platform
