#pragma once
// The delivery note (shipping list) of one order: a one-row packet laid out
// as a note and printed through Qt, and the operator's set-up of its printer
// and paper, kept in "QORPrintSet.ini" beside the program.

#include <QDialog>

#include <string>
#include <vector>

#include "DataPacket.h"
#include "SpoolFolder.h"

class QComboBox;
class QPainter;
class QRectF;

namespace qor::platform {

// The spool folder of notes that name no printer.
inline constexpr const char* kShippingQueue = "shipping";
inline constexpr const char* kShippingListSection = "ShippingList";
inline constexpr const char* kShippingListTitle = "配送单";

// The note's printer is one setting, the one order handling prints with:
// "[OrderShippingList] PrinterName" of "CONFIGURE.CONF" beside the program.
inline constexpr const char* kShippingPrinterSection = "OrderShippingList";
std::string ShippingPrinterFile();
// What a note can be printed on: the spool folder's queue for notes while
// printing goes to the spool folder, then the CUPS queues.
std::vector<std::string> ShippingPrinterChoices();

struct ShippingListSettings {
    std::string printerName;  // used when the caller names none (ShippingPrinterFile)
    std::string paper = "A5";  // one of ShippingListPapers()
    friend bool operator==(const ShippingListSettings&, const ShippingListSettings&) = default;
};

// The papers offered: "A4", "A5", "B5", "Letter".
const std::vector<std::string>& ShippingListPapers();
// "QORPrintSet.ini" beside the program.
std::string ShippingListSettingsFile();
// A missing file or an unknown paper reads as the defaults; the paper is
// kept in `file`, the printer in ShippingPrinterFile().
ShippingListSettings ReadShippingListSettings(const std::string& file = ShippingListSettingsFile());
void WriteShippingListSettings(const ShippingListSettings& settings,
                               const std::string& file = ShippingListSettingsFile());

// One line of the note: a label and its value as printed. The items value
// keeps its CR LF line breaks.
struct ShippingListLine {
    std::string label;
    std::string value;
};
// The lines of the packet's first row, in the packet's field order; fields
// the note does not know are left out. None for an empty packet.
std::vector<ShippingListLine> ShippingListLines(const DataPacket& packet);

// Paints the note's lines into `page` (device units of the painter).
void PaintShippingList(QPainter& painter, const QRectF& page, const std::vector<ShippingListLine>& lines);

struct ShippingListJob {
    bool printed = false;  // a printer took it
    std::string printer;   // the printer or spool queue used
    SpooledJob spooled;    // the PDF, when no printer took it
};

// Prints the packet's row on the printer (the set-up's printer when the name
// is empty), on the set-up's paper; while printing goes to the spool folder,
// one PDF goes to spool/<printer or "shipping">/. Raises PrintError for a
// packet without a row, no printer named, or a printer that is missing or
// refuses the job.
ShippingListJob PrintShippingList(const DataPacket& packet, const std::string& printerName);

// The operator's set-up of the note, modal; the packet and printer name are
// not used (callers pass none).
void ShippingListReportPrintSet(const DataPacket* packet, const std::string& printerName);

// The set-up dialog: printer and paper, saved on "确定".
class TShippingListPrintSetDialog : public QDialog {
    Q_OBJECT
public:
    explicit TShippingListPrintSetDialog(std::string settingsFile = ShippingListSettingsFile(),
                                         QWidget* parent = nullptr);

    ShippingListSettings Settings() const;
    void SetSettings(const ShippingListSettings& settings);
    // Writes the chosen settings and closes with OK.
    void Save();

    QComboBox* PrinterBox() const { return printers_; }
    QComboBox* PaperBox() const { return papers_; }

private:
    std::string file_;
    QComboBox* printers_;
    QComboBox* papers_;
};

}  // namespace qor::platform
