/*
 * Prints a delivery note built from the first row of a data packet. Known fields become
 * label/value pairs with Chinese labels and formatted values. PaintShippingList draws them as a
 * two-column table scaled to the page, and PrintShippingList renders that as a 300 dpi PDF for the
 * CUPS queue or the spool folder. The paper setting lives in the print-set file and the printer
 * name in CONFIGURE.CONF beside the program. TShippingListPrintSetDialog edits both through
 * ReadShippingListSettings and WriteShippingListSettings.
 */
#include "ShippingList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinterInfo>
#include <QVBoxLayout>

#include <algorithm>

#include "PdfDocument.h"
#include "RawSpooler.h"
#include "FormatUtils.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "ValueConvert.h"

namespace qor::platform {

namespace {

constexpr int kPdfDpi = 300;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

struct NoteField {
    const char* name;
    const char* label;
};

// The fields of the note in the order they print.
constexpr NoteField kNoteFields[] = {
    {"Ordercode", "订单号"},          {"OrderDate", "订购日期"},   {"CustomerName", "收件人"},
    {"CustomerPhone", "联系电话"},    {"OrderFrom", "订单来源"},   {"ShippingAddress", "收件人地址"},
    {"ShippingTime", "收寄时间"},     {"InvoiceHeader", "发票抬头"}, {"Comment", "备注说明"},
    {"ProductName", "演出名称"},      {"ProductHappenTime", "演出时间"}, {"PlaceName", "所属剧场"},
    {"TotalPrice", "总计"},           {"ItemsInfo", "物品名称"},   {"ShippingUser", "交寄人"}};

// Null values print as nothing. Numbers print with two decimals only for currency and float fields
// (12.5 prints "12.50"), so integer fields keep their plain text.
std::string ValueText(const Variant& value, FieldType type) {
    if (value.IsNull()) return {};
    if (value.IsDateTime()) return FormatDateTime("yyyy-mm-dd hh:nn", value.GetDateTime());
    if (value.IsNumber() && (type == FieldType::Currency || type == FieldType::Float))
        return FormatFloat("0.00", value.AsNumber());
    return VariantToText(value);
}

QPageSize::PageSizeId PaperId(const std::string& paper) {
    if (paper == "A4") return QPageSize::A4;
    if (paper == "B5") return QPageSize::B5;
    if (paper == "Letter") return QPageSize::Letter;
    // Any unlisted name, such as "Legal", falls back to A5.
    return QPageSize::A5;
}

QFont NoteFont(int pointSize, bool bold) {
    QFont font = PrintedFont(QFont());
    // Two families are given so that either installed CJK font can draw the labels.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

std::string DocumentName(const std::vector<ShippingListLine>& lines) {
    // Searches by label ("订单号" is the label of Ordercode). A found, non-empty code is appended
    // after a space; otherwise the title stands alone.
    const auto code = std::find_if(lines.begin(), lines.end(), [](const ShippingListLine& l) { return l.label == "订单号"; });
    return std::string(kShippingListTitle) + (code != lines.end() && !code->value.empty() ? " " + code->value : "");
}

void PaintOn(QPaintDevice& device, const std::vector<ShippingListLine>& lines, const std::string& printer) {
    QPainter painter;
    // Throws rather than returning false, so a refused device surfaces as PrintError with the
    // printer's name.
    if (!painter.begin(&device)) throw PrintError(OpenPrinterFailedMessage(printer), "the device refused the page");
    PaintShippingList(painter, QRectF(0, 0, device.width(), device.height()), lines);
    painter.end();
}

}  // namespace

const std::vector<std::string>& ShippingListPapers() {
    // The order here is the order the dialog lists them.
    static const std::vector<std::string> papers{"A4", "A5", "B5", "Letter"};
    return papers;
}

std::string ShippingListSettingsFile() { return BesideProgram(kPrintSetFileName); }

std::string ShippingPrinterFile() { return BesideProgram("CONFIGURE.CONF"); }

std::vector<std::string> ShippingPrinterChoices() {
    std::vector<std::string> names;
    // While spooling, the spool queue name is offered ahead of the installed printers.
    if (SpoolOnly()) names.push_back(kShippingQueue);
    for (const QString& name : QPrinterInfo::availablePrinterNames()) names.push_back(name.toStdString());
    return names;
}

ShippingListSettings ReadShippingListSettings(const std::string& file) {
    const TIniFile ini(file);
    ShippingListSettings settings;
    // The printer name comes from CONFIGURE.CONF, not from `file`.
    settings.printerName = TIniFile(ShippingPrinterFile()).ReadString(kShippingPrinterSection, "PrinterName", "");
    const std::string paper = ini.ReadString(kShippingListSection, "Paper", settings.paper);
    const auto& papers = ShippingListPapers();
    // A stored paper outside the list is ignored, and the default in ShippingListSettings stays.
    if (std::find(papers.begin(), papers.end(), paper) != papers.end()) settings.paper = paper;
    return settings;
}

void WriteShippingListSettings(const ShippingListSettings& settings, const std::string& file) {
    TIniFile ini(file, {.secret = false, .autoSave = false});
    ini.WriteString(kShippingListSection, "Paper", settings.paper);
    ini.UpdateFile();
    TIniFile printer(ShippingPrinterFile(), {.secret = false, .autoSave = false});
    printer.WriteString(kShippingPrinterSection, "PrinterName", settings.printerName);
    printer.UpdateFile();
}

std::vector<ShippingListLine> ShippingListLines(const DataPacket& packet) {
    std::vector<ShippingListLine> lines;
    // Only the first row is used. An empty packet gives no lines, which PrintShippingList rejects.
    if (packet.rows.empty()) return lines;
    const PacketRow& row = packet.rows.front();
    for (const FieldDef& def : packet.fields) {
        // Lines follow the packet's field order; fields with no entry in kNoteFields are skipped.
        const auto known = std::find_if(std::begin(kNoteFields), std::end(kNoteFields),
                                        [&](const NoteField& f) { return SameName(f.name, def.name); });
        if (known == std::end(kNoteFields)) continue;
        const int index = packet.FieldIndex(def.name);
        const Variant& value = row.values[static_cast<std::size_t>(index)];
        lines.push_back({known->label, ValueText(value, def.type)});
    }
    return lines;
}

void PaintShippingList(QPainter& painter, const QRectF& page, const std::vector<ShippingListLine>& lines) {
    // Sizes follow the page: the same note on A4 and on a small slip.
    const double unit = page.width() / 100.0;
    const QRectF body = page.adjusted(unit * 6, unit * 6, -unit * 6, -unit * 6);
    painter.save();
    painter.fillRect(page, Qt::white);
    painter.setPen(QPen(Qt::black, std::max(1.0, unit * 0.15)));

    QFont title = NoteFont(16, true);
    // The pixel size overrides the point size NoteFont set, tying text to the page.
    title.setPixelSize(std::max(8, static_cast<int>(unit * 5)));
    painter.setFont(title);
    const QRectF titleRect(body.left(), body.top(), body.width(), unit * 9);
    painter.drawText(titleRect, Qt::AlignCenter, Q(kShippingListTitle));

    QFont text = NoteFont(10, false);
    text.setPixelSize(std::max(6, static_cast<int>(unit * 2.8)));
    painter.setFont(text);
    const double labelWidth = body.width() * 0.24;
    const double padding = unit;
    const double lineHeight = painter.fontMetrics().height();
    double top = titleRect.bottom() + unit * 2;
    for (const ShippingListLine& line : lines) {
        QString value = Q(line.value);
        // CR LF is normalised and trailing breaks are dropped, so a value's final newline does not
        // add an empty line to its row.
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        while (value.endsWith(u'\n')) value.chop(1);
        // The huge height leaves wrapping unbounded, so boundingRect reports the full wrapped
        // height.
        const QRectF valueArea(body.left() + labelWidth + padding, top, body.width() - labelWidth - 2 * padding, 1e6);
        const QRectF needed = painter.boundingRect(valueArea, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, value);
        // A row is at least one line tall, plus padding above and below.
        const double height = std::max(lineHeight, needed.height()) + 2 * padding;
        const QRectF labelCell(body.left(), top, labelWidth, height);
        const QRectF valueCell(body.left() + labelWidth, top, body.width() - labelWidth, height);
        painter.drawRect(labelCell);
        painter.drawRect(valueCell);
        painter.drawText(labelCell.adjusted(padding, padding, -padding, -padding), Qt::AlignLeft | Qt::AlignVCenter,
                         Q(line.label));
        painter.drawText(valueCell.adjusted(padding, padding, -padding, -padding),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, value);
        top += height;
    }
    painter.restore();
}

ShippingListJob PrintShippingList(const DataPacket& packet, const std::string& printerName) {
    const ShippingListSettings settings = ReadShippingListSettings();
    // An explicit name overrides the saved printer.
    const std::string printer = printerName.empty() ? settings.printerName : printerName;
    const std::vector<ShippingListLine> lines = ShippingListLines(packet);
    if (lines.empty()) throw PrintError(OpenPrinterFailedMessage(printer), "the delivery note has no row");
    const QPageSize paper(PaperId(settings.paper));
    const std::string document = DocumentName(lines);

    ShippingListJob job;
    // The spool queue name stands in for an empty printer name; PaintOn reports failures under it.
    job.printer = printer.empty() ? kShippingQueue : printer;
    // Checked before the PDF is rendered, so nothing is drawn for a job that cannot go out.
    if (!SpoolOnly() && printer.empty()) throw PrintError(OpenPrinterFailedMessage(printer), "no printer named");
    const std::string pdf =
        PdfDocument(QPageLayout(paper, QPageLayout::Portrait, QMarginsF()), kPdfDpi, Q(document),
                    [&](QPagedPaintDevice& device) {
                        PaintOn(device, lines, job.printer);
                        return true;
                    });
    // Outside spool-only mode, the PDF goes to the CUPS queue and the job counts as printed once
    // WriteRawDocument has returned.
    if (!SpoolOnly()) {
        WriteRawDocument(printer, document, "PDF", pdf);
        job.printed = true;
        return job;
    }
    job.spooled = WriteSpoolJob(job.printer, document, "PDF", pdf, "pdf");
    return job;
}

// Both arguments are ignored; the dialog works on the default settings file.
void ShippingListReportPrintSet(const DataPacket*, const std::string&) {
    TShippingListPrintSetDialog dialog;
    dialog.exec();
}

TShippingListPrintSetDialog::TShippingListPrintSetDialog(std::string settingsFile, QWidget* parent)
    : QDialog(parent), file_(std::move(settingsFile)), printers_(new QComboBox(this)), papers_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("配送单配置"));
    setObjectName(QStringLiteral("ShippingListPrintSet"));
    // A printer not installed here may still be typed (the note then goes to the spool folder).
    printers_->setEditable(true);
    // The empty first entry lets the user clear the printer.
    printers_->addItem(QString());
    for (const std::string& name : ShippingPrinterChoices()) printers_->addItem(Q(name));
    for (const std::string& paper : ShippingListPapers()) papers_->addItem(Q(paper));
    printers_->setMinimumWidth(220);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("打印机："), printers_);
    form->addRow(QStringLiteral("纸张："), papers_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TShippingListPrintSetDialog::Save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    SetSettings(ReadShippingListSettings(file_));
}

ShippingListSettings TShippingListPrintSetDialog::Settings() const {
    // The printer text is trimmed, so stray blanks typed into the editable box are not saved.
    return {printers_->currentText().trimmed().toStdString(), papers_->currentText().toStdString()};
}

void TShippingListPrintSetDialog::SetSettings(const ShippingListSettings& settings) {
    // The editable printer box takes any text. The paper box selects only a listed paper and
    // otherwise keeps its selection.
    printers_->setCurrentText(Q(settings.printerName));
    papers_->setCurrentText(Q(settings.paper));
}

void TShippingListPrintSetDialog::Save() {
    // Settings are written only on OK; Cancel leaves both files as they were.
    WriteShippingListSettings(Settings(), file_);
    accept();
}

}  // namespace qor::platform
