/*
 * Draws a seat map from five client datasets and lets the operator select free, offered seats by
 * clicking or by dragging a band. UpdateSection reads the section header, the floor and row names
 * and the price legend. UpdateSeat reads the seats, applies the filter to the free ones, sorts
 * them into grid buckets and keeps the selection by seat code; both then lay out the row and floor
 * labels. Impl holds this state and the view transform, which FitToSection, ZoomBy and PanBy
 * change and paintEvent uses to draw seats into an image layer, then labels, legend and prompt
 * strip. Selections reach the seat dataset only through GatherSelectedSeat.
 */
#include "QORSeatMapCompositeShow.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "ClientDataSet.h"
#include "FilterExpression.h"
#include "ValueConvert.h"

namespace qor::platform {

namespace {

// Default filterText until SetFilter replaces it; UpdateSeat skips kind X anyway and evaluates the
// filter for free seats only.
constexpr const char* kInitialFilter = "STATUS='F'  AND KIND <> 'X'";

// Twelve price levels, then the five pseudo levels of the legend, then "no level".
constexpr const char kLevelLetters[] = "ABCDEFGHJKMNLSXYZ";
// Returned by PaletteIndexOf for any level that is not one of the letters, which take indexes 0 to
// 16.
constexpr int kNoLevel = 17;
// One colour per letter plus the no-level colour; also the offset of the dimmed copies in
// Impl::styles.
constexpr int kPaletteSize = 18;
// Indexed like kLevelLetters, with the last entry for no level; SetLevelColor changes the widget's
// own copy in Impl::palette, not this table.
constexpr std::array<QRgb, kPaletteSize> kPalette = {
    0xffd32f2f, 0xfff57c00, 0xfffbc02d, 0xff388e3c, 0xff1e88e5, 0xff8e24aa,  // A B C D E F
    0xff26c6da, 0xffec407a, 0xff8d6e63, 0xffafb42b, 0xff283593, 0xff00796b,  // G H J K M N
    0xffce93d8, 0xffa5d6a7, 0xffffe082, 0xff90caf9, 0xffbcaaa4,              // L S X Y Z
    0xfff5f5f5,                                                              // none
};
// Background of the map and of the seat layer; Dimmed mixes level colours towards it.
constexpr QRgb kBackground = 0xfffafafa;
constexpr QRgb kHeldFill = 0xffcacaca;
constexpr QRgb kHeldMark = 0xff5a5a5a;
constexpr QRgb kSoldFill = 0xff8c8c8c;
constexpr QRgb kSoldMark = 0xfff2f2f2;
// Paid for, its ticket not printed: near black, which no level colour is, with
// its cross in amber, so that a clerk sees at any zoom which seats still wait
// for their tickets.
constexpr QRgb kPaidFill = 0xff262626;
constexpr QRgb kPaidMark = 0xffffb300;
constexpr QRgb kSelectedPen = 0xff000000;
constexpr QRgb kText = 0xff263238;

// Only a one-character level counts: "A" gives 0 and "L" gives 12, while "AA" or "" give kNoLevel.
int PaletteIndexOf(const std::string& level) {
    if (level.size() != 1) return kNoLevel;
    for (int i = 0; i < kNoLevel; ++i)
        if (kLevelLetters[i] == level[0]) return i;
    return kNoLevel;
}

// A refused seat: its level colour washed out towards the background.
QColor Dimmed(QRgb c) {
    // Share of the level colour that is kept; the rest comes from kBackground, per channel, so a
    // channel of 100 over a background channel of 200 gives lround(28 + 144) = 172.
    const double keep = 0.28;
    auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * keep + b * (1 - keep))); };
    return QColor(mix(qRed(c), qRed(kBackground)), mix(qGreen(c), qGreen(kBackground)),
                  mix(qBlue(c), qBlue(kBackground)));
}

// Dark text on light fills (grey above 150), white text on dark ones.
QColor TextOn(QColor fill) { return qGray(fill.rgb()) > 150 ? QColor(kText) : QColor(Qt::white); }

// Seats sit on a cell grid; buckets of kBucket x kBucket cells index them for
// picking and for painting only what is visible.
constexpr int kBucket = 8;

// Bits of Seat::flags: offered by the filter, selected by the operator, locked by
// LockSelectedCells.
enum SeatFlag : std::uint8_t { kOffered = 1, kSelected = 2, kLocked = 4 };
enum SeatState : std::uint8_t { kFree, kHeld, kSold, kPaid };

// Fill styles: a level colour, its dimmed form (refused by the filter), held,
// sold, paid but not printed.
constexpr int kStyleDimmed = kPaletteSize;
// Style indexes: 0..17 full colours, 18..35 dimmed, 36 held, 37 sold, 38 paid; StyleOf maps a seat
// to one of them and the painter indexes Impl::styles with it.
constexpr int kStyleHeld = 2 * kPaletteSize;
constexpr int kStyleSold = 2 * kPaletteSize + 1;
constexpr int kStylePaid = 2 * kPaletteSize + 2;
constexpr int kStyleCount = 2 * kPaletteSize + 3;

// One drawable seat, kept small because a map may hold tens of thousands; order lets its dataset
// record be read again and selections be returned in record order.
struct Seat {
    std::int32_t col = 0, row = 0;  // X, Y
    std::int64_t code = 0;          // SEATCODE
    // 1-based record number, used by OrderCodeOf and SelectedSeatCodes.
    std::int32_t order = 0;         // position among the seat rows
    std::int32_t seatNo = 0;
    std::int32_t floorNo = 0, rowNo = 0;
    std::uint16_t levelId = 0;  // index into Impl::levelNames
    std::uint8_t palette = kNoLevel;
    std::uint8_t state = kFree;
    std::uint8_t flags = 0;
    char status = 0, kind = 0;
};

struct Label {
    QPointF anchor;  // world: right edge / middle of a row name, bottom centre of a floor caption
    QString text;
    QRectF floor;  // world: the floor's seats, for a floor caption
};

struct LegendItem {
    QString level, price;
    int palette = kNoLevel;
};

// The level alone when no price text is known; otherwise level and price separated by a space.
QString LegendLabel(const LegendItem& item) { return item.price.isEmpty() ? item.level : item.level + " " + item.price; }

std::int64_t FloorRowKey(std::int64_t floorNo, std::int64_t rowNo) {
    // Floor in the upper 32 bits, row in the lower: floor 2 with row 5 gives 0x200000005. The mask
    // keeps a negative row from spilling into the floor bits.
    return (floorNo << 32) ^ (rowNo & 0xffffffff);
}

// A whole number from a cell of any kind; nullopt when it holds none.
std::optional<std::int64_t> ToInt(const Variant& v) {
    if (v.IsInt()) return v.GetInt();
    // Floats are rounded to the nearest whole number, halves away from zero.
    if (v.IsFloat()) return static_cast<std::int64_t>(std::llround(v.GetFloat()));
    if (v.IsBool()) return v.GetBool() ? 1 : 0;
    if (v.IsString()) {
        std::int64_t out = 0;
        if (TextToInt(v.GetString(), out)) return out;
    }
    return std::nullopt;
}

// Null, non-string and empty cells give 0, which UpdateSeat takes as no kind and, for STATUS, maps
// to sold.
char FirstChar(const Variant& v) {
    if (!v.IsString() || v.GetString().empty()) return 0;
    return v.GetString()[0];
}

QString ToQString(const Variant& v) { return QString::fromStdString(VariantToText(v)); }

// Two decimals, then trailing zeros and a bare point are cut: 980.00 becomes 980 and 12.50 becomes
// 12.5, followed by the fixed suffix.
QString PriceText(double price) {
    QString text = QString::number(price, 'f', 2);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) text.chop(1);
    return text + QStringLiteral("元");
}

// The filter with the fields it reads, in the order of its field indexes.
struct SeatFilter {
    FilterExpression expr;
    std::vector<TField*> fields;
};

// The resolver numbers fields by first use, so the n-th entry of out.fields supplies the value for
// index n. A name used twice keeps its first index, and unknown or nested-dataset fields are
// refused.
SeatFilter CompileFilter(const TClientDataSet& ds, const std::string& text) {
    SeatFilter out;
    const FilterResolver resolve = [&](const std::string& name) -> std::optional<FilterFieldRef> {
        TField* field = ds.FindField(name);
        if (!field || field->DataType() == FieldType::DataSet) return std::nullopt;
        const auto it = std::find(out.fields.begin(), out.fields.end(), field);
        const int index = static_cast<int>(it - out.fields.begin());
        if (it == out.fields.end()) out.fields.push_back(field);
        return FilterFieldRef{index, field->DataType()};
    };
    out.expr = FilterExpression::Parse(text, resolve);
    return out;
}

}  // namespace

// All widget state behind d_. The seats and their bucket index are rebuilt together, only in
// UpdateSeat and ClearData.
struct TQORSeatMapCompositeShow::Impl {
    TClientDataSet *section = nullptr, *floor = nullptr, *row = nullptr, *seat = nullptr, *price = nullptr;
    std::function<bool(const std::string&)> bookingTest;

    // section
    QString sectionName;
    // Declared size of the section grid; it sets the bounds only when no seats are loaded.
    int cellRows = 0, cellCols = 0;
    // floorNames are keyed by floor number and rowNames by FloorRowKey; an empty name falls back
    // to the number.
    std::unordered_map<std::int64_t, QString> floorNames, rowNames;
    std::vector<LegendItem> legend;
    // Price text per level, for tooltips.
    std::unordered_map<std::string, QString> priceOfLevel;

    // seats, ordered by bucket
    std::vector<Seat> seats;
    std::vector<std::string> levelNames;
    // Seat code to index into seats; it holds only until the next rebuild, because bucketing
    // reorders the seats.
    std::unordered_map<std::int64_t, std::int32_t> byCode;
    // Seat bounds in cells; max below min marks that there are no seats.
    int minCol = 0, minRow = 0, maxCol = -1, maxRow = -1;
    int bucketsX = 0, bucketsY = 0;
    // Prefix sums: the seats of bucket b are seats[bucketStart[b]] up to, but not including,
    // seats[bucketStart[b+1]], so there is one entry more than there are buckets.
    std::vector<std::int32_t> bucketStart;
    // Every method that sets or clears kSelected keeps this equal to the number of seats carrying
    // that flag.
    int selectedCount = 0;

    std::vector<Label> rowLabels, floorCaptions;
    double captionScale = -1;          // the zoom captionBoxes were placed for
    std::vector<QRectF> captionBoxes;  // world, per floor caption; empty: not drawn

    std::string filterText = kInitialFilter;

    // colours: the level palette and the fills drawn from it
    std::array<QRgb, kPaletteSize> palette = kPalette;
    std::array<QColor, kStyleCount> styles;
    // Pixels on the right kept free of legend and map, set by SetRightReserve.
    int rightReserve = 0;

    // Must run after any palette change, so that painted fills follow it.
    void RebuildStyles() {
        for (int i = 0; i < kPaletteSize; ++i) {
            styles[static_cast<std::size_t>(i)] = QColor(palette[static_cast<std::size_t>(i)]);
            styles[static_cast<std::size_t>(kStyleDimmed + i)] = Dimmed(palette[static_cast<std::size_t>(i)]);
        }
        styles[kStyleHeld] = QColor(kHeldFill);
        styles[kStyleSold] = QColor(kSoldFill);
        styles[kStylePaid] = QColor(kPaidFill);
    }

    // view: device = world * scale + offset; a world unit is one cell
    double scale = 10.0;
    QPointF offset;
    // True while the view shows the fit, so resizes and layout changes refit it; zoom and pan
    // clear it.
    bool fitted = true;
    QRect fittedArea;  // the map area of the last fit
    QString prompt;
    bool showRowNumbers = true;

    // interaction
    enum class Drag { None, Press, Band, Pan } drag = Drag::None;
    QPoint pressPos, lastPos;
    QRect band;
    // Ctrl held at press: the band adds to the selection instead of replacing it.
    bool bandAdds = false;
    bool spaceDown = false;

    // paint buffers, kept to avoid allocating per frame
    QImage layer;
    std::vector<QRect> selectedRects;
    QPainterPath heldMarks;
    std::vector<QLine> soldLines, paidLines;

    bool HasSeats() const { return !seats.empty(); }

    // Bucket of a cell inside the seat bounds: with minCol 3, minRow 0 and bucketsX 4, cell (20,
    // 9) gives (9/8)*4 + 17/8 = 4 + 2 = 6. Callers clamp cells to the bounds first.
    int BucketOf(int col, int row) const {
        return ((row - minRow) / kBucket) * bucketsX + (col - minCol) / kBucket;
    }

    // The cell under a world point, found by scanning that point's bucket only.
    int IndexAt(double wx, double wy) const {
        if (seats.empty()) return -1;
        const int col = static_cast<int>(std::floor(wx)), row = static_cast<int>(std::floor(wy));
        if (col < minCol || col > maxCol || row < minRow || row > maxRow) return -1;
        const int b = BucketOf(col, row);
        int found = -1;
        // When two seats share a cell, the scan keeps the later one; buckets keep record order, so
        // that is the seat painted on top.
        for (std::int32_t i = bucketStart[b]; i < bucketStart[b + 1]; ++i)
            if (seats[i].col == col && seats[i].row == row) found = i;  // the last drawn wins
        return found;
    }

    int IndexOfCode(std::int64_t code) const {
        const auto it = byCode.find(code);
        return it == byCode.end() ? -1 : it->second;
    }

    // The order holding the seat, from the seat's own row still, read
    // without moving the cursor; empty when the row moved or holds none.
    std::string OrderCodeOf(const Seat& s) const {
        // The stored record number is checked against the seat's code, so a dataset changed since
        // UpdateSeat gives no order rather than another seat's.
        if (!seat || !seat->Active() || s.order < 1 || s.order > seat->RecordCount()) return {};
        const TField* code = seat->FindField("SEATCODE");
        const TField* order = seat->FindField("ORDERCODE");
        if (!code || !order || ToInt(seat->ValueAt(s.order, *code)) != s.code) return {};
        return VariantToText(seat->ValueAt(s.order, *order));
    }

    // Without a booking test, every held seat reads as locked in the tooltip.
    bool IsBooking(const Seat& s) const {
        if (!bookingTest) return false;
        const std::string orderCode = OrderCodeOf(s);
        return !orderCode.empty() && bookingTest(orderCode);
    }

    // Sold and paid come first, then held or locked; only a free, unlocked seat shows its level
    // colour, in full when offered and dimmed when the filter refused it.
    static int StyleOf(const Seat& s) {
        if (s.state == kSold) return kStyleSold;
        if (s.state == kPaid) return kStylePaid;
        if (s.state == kHeld || (s.flags & kLocked)) return kStyleHeld;
        return (s.flags & kOffered) ? s.palette : kStyleDimmed + s.palette;
    }

    QPointF ToDevice(QPointF w) const { return w * scale + offset; }
    QPointF ToWorld(QPointF d) const { return (d - offset) / scale; }

    // Cell rectangle in device pixels, rounded so that every seat of a zoom
    // has the same size and the gaps stay even.
    QRect CellRect(int col, int row) const {
        const int x0 = static_cast<int>(std::lround(col * scale + offset.x()));
        const int y0 = static_cast<int>(std::lround(row * scale + offset.y()));
        const int x1 = static_cast<int>(std::lround((col + 1) * scale + offset.x()));
        const int y1 = static_cast<int>(std::lround((row + 1) * scale + offset.y()));
        // Gap between seats: about 14% of a cell from scale 4 up (scale 10 gives 1, scale 20 gives
        // 3), one pixel from 2.5, none below. For col 5 at scale 10 with offset 0: x0 50, x1 60,
        // width 9.
        const int gap = scale >= 4 ? std::max(1, static_cast<int>(std::lround(scale * 0.14))) : (scale >= 2.5 ? 1 : 0);
        // At least one pixel wide and high, however far out the zoom.
        return QRect(x0, y0, std::max(1, x1 - x0 - gap), std::max(1, y1 - y0 - gap));
    }

    // World rectangle of what is drawn: seats with room for row names.
    QRectF ContentBounds() const {
        if (seats.empty()) {
            // With no seats, the declared grid, whose cells start at 1, still gives a frame to
            // fit.
            if (cellCols > 0 && cellRows > 0) return QRectF(1, 1, cellCols, cellRows);
            return QRectF();
        }
        QRectF r(minCol, minRow, maxCol - minCol + 1, maxRow - minRow + 1);
        // Three cells on the left for the row names drawn beside each row's first seat.
        if (showRowNumbers && !rowLabels.empty()) r.setLeft(r.left() - 3);
        return r;
    }

    // Rebuilds row names and floor captions from the seats; the bucket index must already be
    // built, because IndexAt checks room for each row name.
    void LayoutLabels() {
        rowLabels.clear();
        floorCaptions.clear();
        struct RowStart {
            std::int32_t col, row, floorNo, rowNo;
        };
        struct FloorBox {
            std::int32_t minCol, maxCol, minRow, maxRow;
        };
        std::unordered_map<std::int64_t, RowStart> starts;
        std::unordered_map<std::int64_t, FloorBox> floors;
        std::vector<std::int64_t> rowOrder, floorOrder;
        for (const Seat& s : seats) {
            const std::int64_t key = FloorRowKey(s.floorNo, s.rowNo);
            // A row starts at its leftmost seat, the topmost of those on a tie; rowOrder records
            // each key once.
            auto [it, isNew] = starts.try_emplace(key, RowStart{s.col, s.row, s.floorNo, s.rowNo});
            if (isNew)
                rowOrder.push_back(key);
            else if (s.col < it->second.col || (s.col == it->second.col && s.row < it->second.row))
                it->second = RowStart{s.col, s.row, s.floorNo, s.rowNo};
            auto [f, newFloor] = floors.try_emplace(s.floorNo, FloorBox{s.col, s.col, s.row, s.row});
            if (newFloor) {
                floorOrder.push_back(s.floorNo);
            } else {
                f->second.minCol = std::min(f->second.minCol, s.col);
                f->second.maxCol = std::max(f->second.maxCol, s.col);
                f->second.minRow = std::min(f->second.minRow, s.row);
                f->second.maxRow = std::max(f->second.maxRow, s.row);
            }
        }
        // Sorting the keys orders rows by floor, then by row number where row numbers are not
        // negative.
        std::sort(rowOrder.begin(), rowOrder.end());
        std::sort(floorOrder.begin(), floorOrder.end());
        for (std::int64_t key : rowOrder) {
            const RowStart& r = starts[key];
            if (IndexAt(r.col - 0.5, r.row + 0.5) >= 0) continue;  // no room: the name would cover a seat
            const auto name = rowNames.find(key);
            // Anchor a quarter cell left of the first seat, near its middle; PaintLabels
            // right-aligns the text to it.
            rowLabels.push_back({QPointF(r.col - 0.25, r.row + 0.45),
                                 name != rowNames.end() && !name->second.isEmpty() ? name->second
                                                                                   : QString::number(r.rowNo),
                                 QRectF()});
        }
        // A floor's caption sits above its top row, centred, unless the centre
        // falls into a wide gap (a tier wrapped round another): then above the
        // first run of seats of that row.
        std::unordered_map<std::int64_t, std::vector<std::int32_t>> topCols;
        // Columns of each floor's top row, used to find gaps.
        for (const Seat& s : seats)
            if (s.row == floors[s.floorNo].minRow) topCols[s.floorNo].push_back(s.col);
        constexpr int kWideGap = 6;
        for (std::int64_t no : floorOrder) {
            const FloorBox& b = floors[no];
            std::vector<std::int32_t>& cols = topCols[no];
            std::sort(cols.begin(), cols.end());
            double x = (b.minCol + b.maxCol + 1) / 2.0;
            for (std::size_t i = 0; i + 1 < cols.size(); ++i) {
                // Only a gap wider than kWideGap that holds the centre moves the caption. With top
                // columns 1..10 and 30..40, the box centre 20.5 lies in the gap from 10 to 30 and
                // the first run ends at 10, so x becomes (1 + 10 + 1) / 2 = 6.
                if (cols[i + 1] - cols[i] <= kWideGap || !(cols[i] < x && cols[i + 1] > x)) continue;
                std::size_t end = 0;
                while (end + 1 < cols.size() && cols[end + 1] - cols[end] <= kWideGap) ++end;
                x = (cols.front() + cols[end] + 1) / 2.0;
                break;
            }
            const auto name = floorNames.find(no);
            // Anchor at bottom centre, just above the floor's top row.
            floorCaptions.push_back({QPointF(x, b.minRow - 0.35),
                                     name != floorNames.end() && !name->second.isEmpty()
                                         ? name->second
                                         : QString::number(no) + QStringLiteral("层"),
                                     QRectF(b.minCol, b.minRow, b.maxCol - b.minCol + 1, b.maxRow - b.minRow + 1)});
        }
        // Makes PlaceCaptions place the new captions on its next call.
        captionScale = -1;
    }

    // True when a seat's cell meets the world rectangle.
    bool SeatIn(const QRectF& r) const {
        if (seats.empty()) return false;
        const int c0 = std::max(minCol, static_cast<int>(std::floor(r.left())));
        // ceil(right) - 1: a box ending exactly at 5.0 reaches cell 4, not cell 5.
        const int c1 = std::min(maxCol, static_cast<int>(std::ceil(r.right())) - 1);
        const int r0 = std::max(minRow, static_cast<int>(std::floor(r.top())));
        const int r1 = std::min(maxRow, static_cast<int>(std::ceil(r.bottom())) - 1);
        if (c0 > c1 || r0 > r1) return false;
        // Visits only the buckets the clamped range touches, then tests each seat's cell.
        for (int by = (r0 - minRow) / kBucket; by <= (r1 - minRow) / kBucket; ++by)
            for (int bx = (c0 - minCol) / kBucket; bx <= (c1 - minCol) / kBucket; ++bx) {
                const int b = by * bucketsX + bx;
                for (std::int32_t i = bucketStart[b]; i < bucketStart[b + 1]; ++i) {
                    const Seat& s = seats[static_cast<std::size_t>(i)];
                    if (s.col >= c0 && s.col <= c1 && s.row >= r0 && s.row <= r1) return true;
                }
            }
        return false;
    }

    // Places each floor caption, for the zoom in force, where it covers no
    // seat and no other caption: above the floor's top row near its centre,
    // else further along that row's edge, else below the floor, else a little
    // higher; a caption without such room is left out at that zoom.
    void PlaceCaptions(const QFontMetrics& fm) {
        // Cached per zoom, because the boxes depend on scale through the text size in world units.
        if (captionScale == scale && captionBoxes.size() == floorCaptions.size()) return;
        captionScale = scale;
        captionBoxes.assign(floorCaptions.size(), QRectF());
        for (std::size_t n = 0; n < floorCaptions.size(); ++n) {
            const Label& l = floorCaptions[n];
            // Text size plus padding in pixels, turned into world units for this zoom.
            const QSizeF size((fm.horizontalAdvance(l.text) + 18.0) / scale, (fm.height() + 4.0) / scale);
            // The search moves in steps of a quarter caption width, at least one cell, and reaches
            // past half the floor's width plus one caption.
            const double step = std::max(1.0, size.width() / 4);
            const int shifts = static_cast<int>(std::ceil((l.floor.width() / 2 + size.width()) / step));
            // A box is free when it covers no seat and no caption placed before it, so captions
            // earlier in floor order keep their places.
            auto free = [&](const QRectF& box) {
                if (SeatIn(box)) return false;
                for (std::size_t m = 0; m < n; ++m)
                    if (captionBoxes[m].intersects(box)) return false;
                return true;
            };
            // Bottom edges to try: above the top row, below the floor, then higher up.
            const double bottoms[] = {l.anchor.y(), l.floor.bottom() + 0.35 + size.height(), l.anchor.y() - 1,
                                      l.anchor.y() - 2};
            for (double bottom : bottoms) {
                for (int k = 0; k <= 2 * shifts && captionBoxes[n].isEmpty(); ++k) {
                    const double dx = (k % 2 ? 1 : -1) * ((k + 1) / 2) * step;  // 0, +1, -1, +2, -2 ...
                    const QRectF box(l.anchor.x() + dx - size.width() / 2, bottom - size.height(), size.width(),
                                     size.height());
                    if (free(box)) captionBoxes[n] = box;
                }
                if (!captionBoxes[n].isEmpty()) break;
            }
        }
    }

    // Legend entries in price-table order, from the first row of each level only; the price text
    // is the formatted PRICE, the trimmed PRICEMARK, or both.
    void ReadLegend() {
        legend.clear();
        priceOfLevel.clear();
        if (!price || !price->Active()) return;
        TField* levelField = price->FindField("PRICELEVEL");
        if (!levelField) return;
        TField* priceField = price->FindField("PRICE");
        TField* markField = price->FindField("PRICEMARK");
        for (int r = 1; r <= price->RecordCount(); ++r) {
            const std::string level = VariantToText(price->ValueAt(r, *levelField));
            if (level.empty() || priceOfLevel.count(level)) continue;  // each level once
            LegendItem item;
            item.level = QString::fromStdString(level);
            item.palette = PaletteIndexOf(level);
            const Variant p = priceField ? price->ValueAt(r, *priceField) : Variant();
            if (p.IsNumber()) item.price = PriceText(p.AsNumber());
            const QString mark = markField ? ToQString(price->ValueAt(r, *markField)).trimmed() : QString();
            // A mark that only restates the price ("980元") is not shown twice.
            if (!mark.isEmpty() && mark != item.price) item.price = item.price.isEmpty() ? mark : item.price + " " + mark;
            priceOfLevel[level] = item.price;
            legend.push_back(std::move(item));
        }
    }
};

// ---------------------------------------------------------------------------

TQORSeatMapCompositeShow::TQORSeatMapCompositeShow(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>()) {
    // The styles must exist before the first paint.
    d_->RebuildStyles();
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // paintEvent fills its whole dirty rectangle itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

TQORSeatMapCompositeShow::~TQORSeatMapCompositeShow() = default;

void TQORSeatMapCompositeShow::SetSectionSource(TClientDataSet* ds) { d_->section = ds; }
void TQORSeatMapCompositeShow::SetFloorSource(TClientDataSet* ds) { d_->floor = ds; }
void TQORSeatMapCompositeShow::SetRowSource(TClientDataSet* ds) { d_->row = ds; }
void TQORSeatMapCompositeShow::SetSeatSource(TClientDataSet* ds) { d_->seat = ds; }

void TQORSeatMapCompositeShow::SetBookingTest(std::function<bool(const std::string&)> test) {
    d_->bookingTest = std::move(test);
}
void TQORSeatMapCompositeShow::SetPriceSource(TClientDataSet* ds) { d_->price = ds; }

// Drops everything read from the datasets but keeps the sources, palette, filter and prompt; the
// signal fires only when something was selected.
void TQORSeatMapCompositeShow::ClearData() {
    const bool hadSelection = d_->selectedCount > 0;
    d_->sectionName.clear();
    d_->cellRows = d_->cellCols = 0;
    d_->floorNames.clear();
    d_->rowNames.clear();
    d_->seats.clear();
    d_->levelNames.clear();
    d_->byCode.clear();
    d_->bucketStart.clear();
    d_->bucketsX = d_->bucketsY = 0;
    d_->maxCol = d_->maxRow = -1;
    d_->selectedCount = 0;
    d_->rowLabels.clear();
    d_->floorCaptions.clear();
    d_->drag = Impl::Drag::None;
    d_->fitted = true;
    if (hadSelection) SelectionChanged();
    update();
}

// Reads the section header from the section dataset's current row, then the floor and row names of
// that section, the legend and the labels, and refits; seats are not read again here.
void TQORSeatMapCompositeShow::UpdateSection() {
    Impl& d = *d_;
    d.sectionName.clear();
    d.cellRows = d.cellCols = 0;
    d.floorNames.clear();
    d.rowNames.clear();
    std::string sectionCode;
    if (d.section && d.section->Active() && !d.section->IsEmpty()) {
        auto cell = [&](const char* name) {
            TField* f = d.section->FindField(name);
            return f ? f->Value() : Variant();
        };
        sectionCode = VariantToText(cell("SECTIONCODE"));
        d.sectionName = ToQString(cell("CNAME"));
        d.cellRows = static_cast<int>(ToInt(cell("CELLROWS")).value_or(0));
        d.cellCols = static_cast<int>(ToInt(cell("CELLCOLUMNS")).value_or(0));
    }

    // Floors: the detail of the current section, or the rows carrying its code.
    std::vector<std::int64_t> floorNos;
    if (d.floor && d.floor->Active()) {
        TClientDataSet& fl = *d.floor;
        TField* no = fl.FindField("FLOORNO");
        TField* name = fl.FindField("NAME");
        // A floor dataset that is the section's detail holds only this section's floors; otherwise
        // its SECTIONCODE column, when it has one, filters them.
        TField* code = fl.Master() == d.section ? nullptr : fl.FindField("SECTIONCODE");
        for (int r = 1; no && r <= fl.RecordCount(); ++r) {
            // An empty section code lets every floor through.
            if (code && !sectionCode.empty() && VariantToText(fl.ValueAt(r, *code)) != sectionCode) continue;
            const auto floorNo = ToInt(fl.ValueAt(r, *no));
            if (!floorNo) continue;
            d.floorNames[*floorNo] = name ? ToQString(fl.ValueAt(r, *name)) : QString();
            floorNos.push_back(*floorNo);
        }
        // Rows: nested in each floor (read from the floor's packet, so no
        // cursor moves), or a flat list carrying FLOORNO.
        if (d.row && d.row->Master() == d.floor && d.row->DataSetField()) {
            TField& nested = *d.row->DataSetField();
            for (int r = 1; no && r <= fl.RecordCount(); ++r) {
                if (code && !sectionCode.empty() && VariantToText(fl.ValueAt(r, *code)) != sectionCode) continue;
                const auto floorNo = ToInt(fl.ValueAt(r, *no));
                const Variant packet = fl.ValueAt(r, nested);
                if (!floorNo || !packet.IsDataSet() || !packet.GetDataSet()) continue;
                const DataPacket& rows = *packet.GetDataSet();
                const int rowNoAt = rows.FieldIndex("ROWNO"), nameAt = rows.FieldIndex("NAME");
                if (rowNoAt < 0) continue;
                for (const PacketRow& pr : rows.rows) {
                    const auto rowNo = ToInt(pr.values[static_cast<std::size_t>(rowNoAt)]);
                    if (!rowNo) continue;
                    d.rowNames[FloorRowKey(*floorNo, *rowNo)] =
                        nameAt >= 0 ? ToQString(pr.values[static_cast<std::size_t>(nameAt)]) : QString();
                }
            }
        }
    }
    // A row dataset that is not nested under the floors is read flat; a nested one was read above.
    if (d.row && d.row->Active() && d.row->Master() != d.floor) {
        TClientDataSet& rw = *d.row;
        TField* floorNo = rw.FindField("FLOORNO");
        TField* rowNo = rw.FindField("ROWNO");
        TField* name = rw.FindField("NAME");
        // Without FLOORNO the rows are those of the floor dataset's current row.
        std::optional<std::int64_t> current;
        if (!floorNo && d.floor && d.floor->Active() && !d.floor->IsEmpty())
            if (TField* f = d.floor->FindField("FLOORNO")) current = ToInt(f->Value());
        for (int r = 1; rowNo && r <= rw.RecordCount(); ++r) {
            // When the rows have no FLOORNO column they all take the current floor; if that is
            // unknown, they are all skipped.
            const auto fno = floorNo ? ToInt(rw.ValueAt(r, *floorNo)) : current;
            const auto rno = ToInt(rw.ValueAt(r, *rowNo));
            if (!fno || !rno) continue;
            d.rowNames[FloorRowKey(*fno, *rno)] = name ? ToQString(rw.ValueAt(r, *name)) : QString();
        }
    }
    d.ReadLegend();
    d.LayoutLabels();
    // A new section always returns to the fit.
    d.fitted = true;
    FitToSection();
}

void TQORSeatMapCompositeShow::SetFilter(const std::string& text) {
    Impl& d = *d_;
    // Checked now against the declared fields; applied to the drawn seats at once.
    if (d.seat && d.seat->FieldCount() > 0) CompileFilter(*d.seat, text);
    d.filterText = text;
    // Seats are read again only when some are loaded, so a filter set before the first UpdateSeat
    // just waits for it.
    if (d.HasSeats() && d.seat && d.seat->Active()) UpdateSeat();
}

const std::string& TQORSeatMapCompositeShow::Filter() const { return d_->filterText; }

// Rebuilds the seats from the seat dataset: reads and filters every record, buckets them, restores
// the previous selection by seat code and lays out the labels again. selectionChanged fires only
// when selected seats were lost.
void TQORSeatMapCompositeShow::UpdateSeat() {
    Impl& d = *d_;
    // Kept by code, because indexes change with the rebuild.
    std::unordered_set<std::int64_t> wasSelected;
    for (const Seat& s : d.seats)
        if (s.flags & kSelected) wasSelected.insert(s.code);

    std::vector<Seat> seats;
    std::vector<std::string> levelNames;
    if (d.seat && d.seat->Active()) {
        TClientDataSet& ds = *d.seat;
        const SeatFilter filter = CompileFilter(ds, d.filterText);  // raises before anything changes
        TField& codeField = ds.FieldByName("SEATCODE");
        TField& xField = ds.FieldByName("X");
        TField& yField = ds.FieldByName("Y");
        TField* floorField = ds.FindField("FLOORNO");
        TField* rowField = ds.FindField("ROWNO");
        TField* seatNoField = ds.FindField("SEATNO");
        TField* statusField = ds.FindField("STATUS");
        TField* kindField = ds.FindField("KIND");
        TField* levelField = ds.FindField("PRICELEVEL");

        const int n = ds.RecordCount();
        seats.reserve(static_cast<std::size_t>(n));
        std::vector<Variant> filterValues(filter.fields.size());
        // The filter reads its n-th field from filterValues, which is filled for each record
        // below.
        const auto readFilter = [&](int i) -> const Variant& { return filterValues[static_cast<std::size_t>(i)]; };
        std::unordered_map<std::string, std::uint16_t> levelIds;
        for (int r = 1; r <= n; ++r) {
            const char kind = kindField ? FirstChar(ds.ValueAt(r, *kindField)) : 0;
            if (kind == 'X') continue;  // hidden seats are neither drawn nor offered
            const auto code = ToInt(ds.ValueAt(r, codeField));
            const auto x = ToInt(ds.ValueAt(r, xField));
            const auto y = ToInt(ds.ValueAt(r, yField));
            // Records without a usable code or position are not drawn.
            if (!code || !x || !y) continue;
            Seat s;
            s.code = *code;
            s.col = static_cast<std::int32_t>(*x);
            s.row = static_cast<std::int32_t>(*y);
            // 1-based record number, used to read the row again and to order selections.
            s.order = r;
            s.kind = kind;
            if (floorField) s.floorNo = static_cast<std::int32_t>(ToInt(ds.ValueAt(r, *floorField)).value_or(0));
            if (rowField) s.rowNo = static_cast<std::int32_t>(ToInt(ds.ValueAt(r, *rowField)).value_or(0));
            if (seatNoField) s.seatNo = static_cast<std::int32_t>(ToInt(ds.ValueAt(r, *seatNoField)).value_or(0));
            s.status = statusField ? FirstChar(ds.ValueAt(r, *statusField)) : 0;
            // F is free, B held, A paid but not printed; any other status, an empty one included,
            // counts as sold.
            s.state = s.status == 'F' ? kFree : s.status == 'B' ? kHeld : s.status == 'A' ? kPaid : kSold;
            std::string level = levelField ? VariantToText(ds.ValueAt(r, *levelField)) : std::string();
            // Level names are interned: each new text gets the next id.
            auto [it, isNew] = levelIds.try_emplace(level, static_cast<std::uint16_t>(levelNames.size()));
            if (isNew) levelNames.push_back(level);
            s.levelId = it->second;
            s.palette = static_cast<std::uint8_t>(PaletteIndexOf(level));
            // Only free seats can be offered, and the filter fields are read for them alone; an
            // empty filter offers every free seat.
            if (s.state == kFree) {
                for (std::size_t f = 0; f < filter.fields.size(); ++f)
                    filterValues[f] = ds.ValueAt(r, *filter.fields[f]);
                if (filter.expr.Empty() || filter.expr.Evaluate(readFilter)) s.flags |= kOffered;
            }
            seats.push_back(s);
        }
    }

    // Bucket the seats (a counting sort keeps seat-row order inside a bucket).
    d.minCol = d.minRow = 0;
    d.maxCol = d.maxRow = -1;
    if (!seats.empty()) {
        d.minCol = d.maxCol = seats.front().col;
        d.minRow = d.maxRow = seats.front().row;
        for (const Seat& s : seats) {
            d.minCol = std::min(d.minCol, s.col);
            d.maxCol = std::max(d.maxCol, s.col);
            d.minRow = std::min(d.minRow, s.row);
            d.maxRow = std::max(d.maxRow, s.row);
        }
    }
    // One bucket per 8 cells on each axis: columns 0..20 give (20 - 0) / 8 + 1 = 3 buckets across.
    d.bucketsX = seats.empty() ? 0 : (d.maxCol - d.minCol) / kBucket + 1;
    d.bucketsY = seats.empty() ? 0 : (d.maxRow - d.minRow) / kBucket + 1;
    const std::size_t buckets = static_cast<std::size_t>(d.bucketsX) * static_cast<std::size_t>(d.bucketsY);
    d.bucketStart.assign(buckets + 1, 0);
    // Counts each bucket in the slot after it; the prefix sums then turn the counts into start
    // indexes.
    for (const Seat& s : seats) ++d.bucketStart[static_cast<std::size_t>(d.BucketOf(s.col, s.row)) + 1];
    for (std::size_t b = 0; b < buckets; ++b) d.bucketStart[b + 1] += d.bucketStart[b];
    std::vector<std::int32_t> fill(d.bucketStart.begin(), d.bucketStart.end() - 1);
    d.seats.assign(seats.size(), Seat{});
    // Each seat goes to the next free slot of its bucket in record order, so every bucket keeps
    // that order.
    for (const Seat& s : seats) d.seats[static_cast<std::size_t>(fill[static_cast<std::size_t>(d.BucketOf(s.col, s.row))]++)] = s;
    d.levelNames = std::move(levelNames);

    // New seats carry no kLocked, so after a rebuild locked seats follow their STATUS again.
    d.byCode.clear();
    d.byCode.reserve(d.seats.size());
    int selected = 0;
    bool changed = false;
    for (std::size_t i = 0; i < d.seats.size(); ++i) {
        Seat& s = d.seats[i];
        d.byCode[s.code] = static_cast<std::int32_t>(i);
        // A seat stays selected only while it is still offered; one that the filter now refuses
        // counts as a change.
        if (wasSelected.count(s.code)) {
            if (s.flags & kOffered) {
                s.flags |= kSelected;
                ++selected;
            } else {
                changed = true;
            }
        }
    }
    // Fewer seats restored than remembered also covers selected seats that no longer exist.
    changed = changed || selected != static_cast<int>(wasSelected.size());
    d.selectedCount = selected;

    d.ReadLegend();
    d.LayoutLabels();
    // A fitted view is fitted to the new bounds; a zoomed or panned view stays where it is.
    if (d.fitted) FitToSection();
    if (changed) SelectionChanged();
    update();
}

int TQORSeatMapCompositeShow::GetSelectedCellCount() const { return d_->selectedCount; }

// Also true when nothing is selected.
bool TQORSeatMapCompositeShow::IsSelectSameFloor() const {
    std::optional<std::int32_t> floor;
    for (const Seat& s : d_->seats) {
        if (!(s.flags & kSelected)) continue;
        if (floor && *floor != s.floorNo) return false;
        floor = s.floorNo;
    }
    return true;
}

// Compares the level text, so an empty string counts the selected seats that have no level.
int TQORSeatMapCompositeShow::GetSelectNumByPriceLevel(const std::string& level) const {
    int n = 0;
    for (const Seat& s : d_->seats)
        if ((s.flags & kSelected) && d_->levelNames[s.levelId] == level) ++n;
    return n;
}

std::vector<std::int64_t> TQORSeatMapCompositeShow::SelectedSeatCodes() const {
    std::vector<const Seat*> picked;
    for (const Seat& s : d_->seats)
        if (s.flags & kSelected) picked.push_back(&s);
    // Sorted into dataset record order, not bucket order.
    std::sort(picked.begin(), picked.end(), [](const Seat* a, const Seat* b) { return a->order < b->order; });
    std::vector<std::int64_t> codes;
    codes.reserve(picked.size());
    for (const Seat* s : picked) codes.push_back(s->code);
    return codes;
}

// Sets SELECTED to Y on each selected seat's record, found by code, with controls disabled during
// the loop; the cursor goes back to its bookmark when that is still valid.
void TQORSeatMapCompositeShow::GatherSelectedSeat() {
    Impl& d = *d_;
    if (!d.seat || d.selectedCount == 0) return;
    TClientDataSet& ds = *d.seat;
    TField& selectedField = ds.FieldByName("SELECTED");
    const std::vector<std::int64_t> codes = SelectedSeatCodes();
    const TBookmark mark = ds.IsEmpty() ? -1 : ds.GetBookmark();
    ds.DisableControls();
    try {
        for (std::int64_t code : codes) {
            // Codes no longer in the dataset are skipped.
            if (!ds.Locate("SEATCODE", Variant(code))) continue;
            ds.Edit();
            selectedField.SetAsString("Y");
            ds.Post();
        }
    } catch (...) {
        ds.Cancel();
        ds.EnableControls();
        throw;
    }
    if (mark >= 0 && ds.BookmarkValid(mark)) ds.GotoBookmark(mark);
    ds.EnableControls();
}

void TQORSeatMapCompositeShow::ClearSelection() {
    if (d_->selectedCount == 0) return;
    for (Seat& s : d_->seats) s.flags &= static_cast<std::uint8_t>(~kSelected);
    d_->selectedCount = 0;
    SelectionChanged();
}

// Locked seats lose both selected and offered, draw as held and cannot be chosen again until the
// next UpdateSeat.
void TQORSeatMapCompositeShow::LockSelectedCells() {
    if (d_->selectedCount == 0) return;
    for (Seat& s : d_->seats)
        if (s.flags & kSelected) s.flags = static_cast<std::uint8_t>((s.flags & ~(kSelected | kOffered)) | kLocked);
    d_->selectedCount = 0;
    SelectionChanged();
}

void TQORSeatMapCompositeShow::SetPrompt(const QString& text) {
    d_->prompt = text;
    update();
}

QString TQORSeatMapCompositeShow::Prompt() const { return d_->prompt; }

void TQORSeatMapCompositeShow::SetShowRowNumbers(bool show) {
    if (d_->showRowNumbers == show) return;
    d_->showRowNumbers = show;
    if (d_->fitted) FitToSection();
    update();
}

bool TQORSeatMapCompositeShow::ShowRowNumbers() const { return d_->showRowNumbers; }

// Every selection change goes through here: repaint, then the Qt signal, then the callback when
// one is set.
void TQORSeatMapCompositeShow::SelectionChanged() {
    update();
    emit selectionChanged();
    if (OnSelectionChanged) OnSelectionChanged();
}

bool TQORSeatMapCompositeShow::IsSeatSelected(std::int64_t seatCode) const {
    const int i = d_->IndexOfCode(seatCode);
    return i >= 0 && (d_->seats[static_cast<std::size_t>(i)].flags & kSelected);
}

bool TQORSeatMapCompositeShow::IsSeatOffered(std::int64_t seatCode) const {
    const int i = d_->IndexOfCode(seatCode);
    return i >= 0 && (d_->seats[static_cast<std::size_t>(i)].flags & kOffered);
}

int TQORSeatMapCompositeShow::SeatCount() const { return static_cast<int>(d_->seats.size()); }

std::int64_t TQORSeatMapCompositeShow::SeatCodeAt(const QPoint& pos) const {
    // On screen, the legend, the prompt line and the reserved strip cover the seats.
    if (isVisible() && !MapArea().contains(pos)) return -1;
    // Samples the centre of the pixel.
    const QPointF w = d_->ToWorld(QPointF(pos) + QPointF(0.5, 0.5));
    const int i = d_->IndexAt(w.x(), w.y());
    if (i < 0) return -1;
    const Seat& s = d_->seats[static_cast<std::size_t>(i)];
    // The gap between squares belongs to no seat.
    if (!d_->CellRect(s.col, s.row).contains(pos)) return -1;
    return s.code;
}

QRectF TQORSeatMapCompositeShow::SeatRect(std::int64_t seatCode) const {
    const int i = d_->IndexOfCode(seatCode);
    if (i < 0) return QRectF();
    const Seat& s = d_->seats[static_cast<std::size_t>(i)];
    return QRectF(d_->CellRect(s.col, s.row));
}

// Tooltip text: floor, row, seat number, level with its price, state, and any kind other than N,
// joined by two spaces; floor and row fall back to their numbers with fixed suffixes.
QString TQORSeatMapCompositeShow::SeatDescription(std::int64_t seatCode) const {
    const Impl& d = *d_;
    const int i = d.IndexOfCode(seatCode);
    if (i < 0) return QString();
    const Seat& s = d.seats[static_cast<std::size_t>(i)];
    QStringList parts;
    const auto floor = d.floorNames.find(s.floorNo);
    parts << (floor != d.floorNames.end() && !floor->second.isEmpty() ? floor->second
                                                                      : QString::number(s.floorNo) + QStringLiteral("层"));
    const auto row = d.rowNames.find(FloorRowKey(s.floorNo, s.rowNo));
    parts << (row != d.rowNames.end() && !row->second.isEmpty() ? row->second
                                                                : QString::number(s.rowNo) + QStringLiteral("排"));
    parts << QString::number(s.seatNo) + QStringLiteral("号");
    const std::string& level = d.levelNames[s.levelId];
    if (!level.empty()) {
        QString levelText = QStringLiteral("票价 ") + QString::fromStdString(level);
        const auto price = d.priceOfLevel.find(level);
        if (price != d.priceOfLevel.end() && !price->second.isEmpty()) levelText += " " + price->second;
        parts << levelText;
    }
    QString status;
    // A lock set by LockSelectedCells wins over the dataset status; held seats are told apart by
    // the booking test on their order.
    if (s.flags & kLocked)
        status = QStringLiteral("已占用");
    else if (s.status == 'F')
        status = (s.flags & kSelected) ? QStringLiteral("已选") : (s.flags & kOffered) ? QStringLiteral("可售")
                                                                                         : QStringLiteral("不可选");
    else if (s.status == 'B')
        status = d.IsBooking(s) ? QStringLiteral("已预订") : QStringLiteral("锁定");
    else if (s.status == 'A') {
        // Paid, its ticket never printed: the order leads the clerk to the repair.
        const QString order = QString::fromStdString(d.OrderCodeOf(s)).trimmed();
        status = QStringLiteral("已记帐") + (order.isEmpty() ? QString() : QStringLiteral(" · 订单 ") + order) +
                 QStringLiteral(" · 票未打印");
    }
    else if (s.status == 'O')
        status = QStringLiteral("已出票");
    else
        status = QStringLiteral("状态 ") + QChar(s.status ? s.status : '?');
    // An unknown status shows its own letter, or a question mark when empty.
    parts << status;
    if (s.kind && s.kind != 'N') parts << QStringLiteral("类别 ") + QChar(s.kind);
    return parts.join("  ");
}

// ---------------------------------------------------------------------------
// view

namespace {

constexpr int kMargin = 10;
// Upper limit of ZoomBy, unless the fit itself is larger.
constexpr double kMaxZoom = 80.0;

// Legend cell kinds for non-level entries are negative; zero and up are palette indexes.
enum LegendKind {
    kLegendTitle = -1,
    kLegendSelected = -2,
    kLegendHeld = -3,
    kLegendSold = -4,
    kLegendPaid = -5,
    kLegendRefused = -6
};

// The legend's entries after the levels, in their order.
constexpr std::pair<LegendKind, const char*> kStateLegend[] = {
    {kLegendSelected, "已选"}, {kLegendHeld, "锁定"}, {kLegendSold, "已售"},
    {kLegendPaid, "已记帐未打印"}, {kLegendRefused, "不可选"}};

// Swatch and text rectangles in widget pixels, set by LayoutLegend.
struct LegendCell {
    QRect swatch, text;
    QString label;
    int kind;
};

// Caption size in pixels: 1.1 per unit of scale, within 12..22; scale 5 gives 12, 15 gives 17 and
// 30 gives 22.
int CaptionPixels(double scale) { return std::clamp(static_cast<int>(std::lround(scale * 1.1)), 12, 22); }

// The legend flows from left to right and wraps; answers the strip height.
int LayoutLegend(const QFontMetrics& fm, const QString& title, const std::vector<LegendItem>& legend, int width,
                 std::vector<LegendCell>* cells) {
    std::vector<LegendCell> out;
    auto add = [&](QString label, int kind) { out.push_back({QRect(), QRect(), std::move(label), kind}); };
    if (!title.isEmpty()) add(title, kLegendTitle);
    for (const LegendItem& item : legend) add(LegendLabel(item), item.palette);
    for (const auto& [kind, label] : kStateLegend) add(QString::fromUtf8(label), kind);

    // Swatch at least 12 px; each line fits the taller of text and swatch, plus 6.
    const int swatch = std::max(12, fm.height() - 4);
    const int lineHeight = std::max(fm.height(), swatch) + 6;
    int x = kMargin, y = 4;
    for (LegendCell& c : out) {
        // The title is drawn bold, so it gets 15% more width plus 8 px, and it has no swatch.
        const int textWidth = c.kind == kLegendTitle ? fm.horizontalAdvance(c.label) * 115 / 100 + 8
                                                     : fm.horizontalAdvance(c.label);
        const int cellWidth = (c.kind == kLegendTitle ? 0 : swatch + 5) + textWidth + 12;
        // Wraps only a cell that is not first on its line, so a cell wider than the strip still
        // gets a line of its own.
        if (x > kMargin && x + cellWidth > width - kMargin) {
            x = kMargin;
            y += lineHeight;
        }
        const int sx = c.kind == kLegendTitle ? x : x + swatch + 5;
        c.swatch = QRect(x, y + (lineHeight - swatch) / 2, swatch, swatch);
        c.text = QRect(sx, y, textWidth + 2, lineHeight);
        x += cellWidth;
    }
    if (cells) *cells = std::move(out);
    // Strip height: bottom of the last line plus 4 px.
    return y + lineHeight + 4;
}

}  // namespace

QSize TQORSeatMapCompositeShow::sizeHint() const { return QSize(960, 640); }

QSize TQORSeatMapCompositeShow::minimumSizeHint() const { return QSize(240, 160); }

double TQORSeatMapCompositeShow::Zoom() const { return d_->scale; }

// Only the letter levels can be recoloured; kNoLevel and invalid colours are ignored.
void TQORSeatMapCompositeShow::SetLevelColor(const std::string& level, QColor colour) {
    const int i = PaletteIndexOf(level);
    if (i == kNoLevel || !colour.isValid()) return;
    d_->palette[static_cast<std::size_t>(i)] = colour.rgb();
    d_->RebuildStyles();
    update();
}

// Unknown levels give the no-level colour.
QColor TQORSeatMapCompositeShow::LevelColor(const std::string& level) const {
    return QColor(d_->palette[static_cast<std::size_t>(PaletteIndexOf(level))]);
}

QFont TQORSeatMapCompositeShow::CaptionFont() const {
    QFont f = font();
    f.setPixelSize(CaptionPixels(d_->scale));
    f.setBold(true);
    return f;
}

// Captions in device pixels as painted at the current zoom, without those left out; it places them
// first, so it may refill the cache.
std::vector<std::pair<QString, QRectF>> TQORSeatMapCompositeShow::FloorCaptionRects() const {
    Impl& d = *d_;
    d.PlaceCaptions(QFontMetrics(CaptionFont()));
    std::vector<std::pair<QString, QRectF>> out;
    for (std::size_t n = 0; n < d.floorCaptions.size(); ++n)
        if (!d.captionBoxes[n].isEmpty())
            out.emplace_back(d.floorCaptions[n].text,
                             QRectF(d.ToDevice(d.captionBoxes[n].topLeft()), d.captionBoxes[n].size() * d.scale));
    return out;
}

std::vector<QString> TQORSeatMapCompositeShow::LegendTexts() const {
    std::vector<QString> texts;
    for (const LegendItem& item : d_->legend) texts.push_back(LegendLabel(item));
    return texts;
}

std::vector<QString> TQORSeatMapCompositeShow::StateLegendTexts() const {
    std::vector<QString> texts;
    for (const auto& entry : kStateLegend) texts.push_back(QString::fromUtf8(entry.second));
    return texts;
}

// A negative reserve counts as zero.
void TQORSeatMapCompositeShow::SetRightReserve(int pixels) {
    pixels = std::max(0, pixels);
    if (pixels == d_->rightReserve) return;
    d_->rightReserve = pixels;
    if (d_->fitted) FitToSection();
    update();
}

int TQORSeatMapCompositeShow::RightReserve() const { return d_->rightReserve; }

// Depends on width, font and section name, so it is worked out on each call.
int TQORSeatMapCompositeShow::LegendStripHeight() const {
    return LayoutLegend(fontMetrics(), d_->sectionName, d_->legend, width() - d_->rightReserve, nullptr);
}

// Lies between the legend strip and the prompt line, left of the reserve; zero-sized when the
// widget is too small.
QRect TQORSeatMapCompositeShow::MapArea() const {
    const int top = LegendStripHeight();
    const int bottom = fontMetrics().height() + 8;
    return QRect(0, top, std::max(0, width() - d_->rightReserve), std::max(0, height() - top - bottom));
}

// Scales the content to the map area, centres it and marks the view fitted.
void TQORSeatMapCompositeShow::FitToSection() {
    Impl& d = *d_;
    const QRectF content = d.ContentBounds();
    const QRect area = MapArea();
    d.fitted = true;
    d.fittedArea = area;
    // With nothing to fit, or an area no wider than its margins: default zoom, content top-left at
    // the margin.
    if (content.isEmpty() || area.width() <= 2 * kMargin || area.height() <= 2 * kMargin) {
        d.scale = 10.0;
        d.offset = QPointF(area.left() + kMargin, area.top() + kMargin) - content.topLeft() * d.scale;
        update();
        return;
    }
    // Floor captions keep a readable size: leave their height above the seats.
    double scale = 10.0;
    QRectF avail;
    // Two passes, because the caption band depends on the scale it makes room for: the first pass
    // reserves captions at scale 10 (12 px plus 10), the second at the scale that pass found.
    for (int pass = 0; pass < 2; ++pass) {
        const int top = d.floorCaptions.empty() ? kMargin : kMargin + CaptionPixels(scale) + 10;
        avail = QRectF(area).adjusted(kMargin, top, -kMargin, -kMargin);
        scale = std::min(avail.width() / content.width(), avail.height() / content.height());
        // Keeps the zoom between 0.05 and 40 pixels per cell.
        scale = std::clamp(scale, 0.05, 40.0);
    }
    d.scale = scale;
    // Centres the content in the available area.
    d.offset = avail.center() - content.center() * scale;
    update();
}

void TQORSeatMapCompositeShow::ZoomBy(double factor, const QPointF& anchor) {
    Impl& d = *d_;
    const double old = d.scale;
    const double fit = [&] {
        const QRectF c = d.ContentBounds();
        const QRect a = MapArea();
        if (c.isEmpty() || a.isEmpty()) return 1.0;
        return std::min(a.width() / c.width(), a.height() / c.height());
    }();
    // Never below half the fit, and never above kMaxZoom or the fit, whichever is larger.
    const double scale = std::clamp(old * factor, fit * 0.5, std::max(fit, kMaxZoom));
    // An unchanged scale, as at a limit, leaves both the view and the fitted flag as they are.
    if (scale == old) return;
    // Keeps the world point under the anchor fixed: with offset 0 and anchor 100, zooming from
    // scale 10 to 20 gives offset 100 - 100*2 = -100, and world point 10 still maps to 100.
    d.offset = anchor - (anchor - d.offset) * (scale / old);
    d.scale = scale;
    d.fitted = false;
    update();
}

void TQORSeatMapCompositeShow::PanBy(const QPointF& delta) {
    d_->offset += delta;
    d_->fitted = false;
    update();
}

// ---------------------------------------------------------------------------
// painting

void TQORSeatMapCompositeShow::paintEvent(QPaintEvent* e) {
    Impl& d = *d_;
    // A fitted map stays fitted whatever moved its area (legend, font,
    // reserved strip), so that Home never finds another fit than the one shown.
    if (d.fitted && MapArea() != d.fittedArea) FitToSection();
    QPainter p(this);
    p.fillRect(e->rect(), QColor(kBackground));
    const QRect area = MapArea();
    // Seats and labels are drawn only inside the map area; legend and prompt paint their own
    // strips afterwards.
    const QRect dirty = area & e->rect();
    if (!dirty.isEmpty()) {
        p.save();
        p.setClipRect(dirty);
        PaintSeats(p, dirty);
        PaintLabels(p, dirty);
        // The band follows the pointer until release.
        if (d.drag == Impl::Drag::Band) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(QColor(0xff1565c0), 1, Qt::DashLine));
            p.setBrush(QColor(21, 101, 192, 36));
            p.drawRect(d.band.normalized());
        }
        p.restore();
    }
    PaintLegend(p);
    PaintPromptLine(p);
}

void TQORSeatMapCompositeShow::PaintSeats(QPainter& p, const QRect& area) {
    Impl& d = *d_;
    if (d.seats.empty()) return;
    // World range of the area, clamped below to the seat bounds.
    const QPointF w0 = d.ToWorld(QPointF(area.topLeft()));
    const QPointF w1 = d.ToWorld(QPointF(area.right() + 1, area.bottom() + 1));
    const int c0 = std::max(d.minCol, static_cast<int>(std::floor(w0.x())));
    const int c1 = std::min(d.maxCol, static_cast<int>(std::floor(w1.x())));
    const int r0 = std::max(d.minRow, static_cast<int>(std::floor(w0.y())));
    const int r1 = std::min(d.maxRow, static_cast<int>(std::floor(w1.y())));
    if (c0 > c1 || r0 > r1) return;

    // Seat fills go straight into an opaque layer: tens of thousands of small
    // rectangles cost far less as span fills than as painter calls.
    const qreal dpr = devicePixelRatioF();
    // The layer has one pixel per device pixel, so it stays sharp on high-density screens.
    const QSize layerSize(static_cast<int>(std::ceil(area.width() * dpr)), static_cast<int>(std::ceil(area.height() * dpr)));
    if (d.layer.size() != layerSize) d.layer = QImage(layerSize, QImage::Format_RGB32);
    // Ratio 1 while filling, so the raw buffer maps one-to-one to device pixels; the real ratio is
    // set again before drawing.
    d.layer.setDevicePixelRatio(1.0);
    d.layer.fill(QColor(kBackground));
    uchar* const bits = d.layer.bits();
    const qsizetype stride = d.layer.bytesPerLine();
    const auto& colours = d.styles;
    // Fills a widget rectangle into the layer: converts it to layer pixels relative to area,
    // clamps it to the layer and writes whole lines; empty or off-layer rectangles write nothing.
    const auto fill = [&](const QRect& r, QRgb colour) {
        const int x0 = std::max(0, static_cast<int>(std::floor((r.left() - area.left()) * dpr)));
        const int y0 = std::max(0, static_cast<int>(std::floor((r.top() - area.top()) * dpr)));
        const int x1 = std::min(layerSize.width(), static_cast<int>(std::floor((r.right() + 1 - area.left()) * dpr)));
        const int y1 = std::min(layerSize.height(), static_cast<int>(std::floor((r.bottom() + 1 - area.top()) * dpr)));
        for (int y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
            std::fill(line + x0, line + std::max(x0, x1), colour);
        }
    };
    d.selectedRects.clear();
    d.heldMarks.clear();
    d.soldLines.clear();
    d.paidLines.clear();
    // Held, sold and paid marks only from 7 pixels per cell.
    const bool marks = d.scale >= 7.0;
    const int bx0 = (c0 - d.minCol) / kBucket, bx1 = (c1 - d.minCol) / kBucket;
    const int by0 = (r0 - d.minRow) / kBucket, by1 = (r1 - d.minRow) / kBucket;
    for (int by = by0; by <= by1; ++by) {
        for (int bx = bx0; bx <= bx1; ++bx) {
            const int b = by * d.bucketsX + bx;
            for (std::int32_t i = d.bucketStart[b]; i < d.bucketStart[b + 1]; ++i) {
                const Seat& s = d.seats[static_cast<std::size_t>(i)];
                // A bucket may reach past the visible range; its seats outside the range are
                // skipped.
                if (s.col < c0 || s.col > c1 || s.row < r0 || s.row > r1) continue;
                const QRect r = d.CellRect(s.col, s.row);
                const int style = Impl::StyleOf(s);
                fill(r, colours[static_cast<std::size_t>(style)].rgb());
                if (s.flags & kSelected) d.selectedRects.push_back(r);
                if (!marks) continue;
                if (style == kStyleHeld) {
                    // A dark corner: held for an order, still showing its number.
                    const int t = std::max(3, r.width() * 2 / 5);
                    // topRight is the last pixel column; adding 1 moves to the outer edge, so the
                    // triangle fills up to it.
                    const QPoint tr = r.topRight() + QPoint(1, 0);
                    d.heldMarks.addPolygon(QPolygonF({QPointF(tr - QPoint(t, 0)), QPointF(tr), QPointF(tr + QPoint(0, t))}));
                } else if (style == kStyleSold || style == kStylePaid) {
                    std::vector<QLine>& lines = style == kStyleSold ? d.soldLines : d.paidLines;
                    // The cross is inset by a quarter of the cell.
                    const int in = std::max(1, r.width() / 4);
                    const QRect m = r.adjusted(in, in, -in, -in);
                    lines.emplace_back(m.topLeft(), m.bottomRight());
                    lines.emplace_back(m.bottomLeft(), m.topRight());
                }
            }
        }
    }

    d.layer.setDevicePixelRatio(dpr);
    p.drawImage(area.topLeft(), d.layer);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    if (!d.heldMarks.isEmpty()) {
        p.setBrush(QColor(kHeldMark));
        p.drawPath(d.heldMarks);
    }
    if (!d.soldLines.empty()) {
        // Pen width grows with the zoom, within 1 to 2.5 px.
        p.setPen(QPen(QColor(kSoldMark), std::clamp(d.scale * 0.06, 1.0, 2.5)));
        p.drawLines(d.soldLines.data(), static_cast<int>(d.soldLines.size()));
    }
    if (!d.paidLines.empty()) {
        p.setPen(QPen(QColor(kPaidMark), std::clamp(d.scale * 0.08, 1.0, 3.0)));
        p.drawLines(d.paidLines.data(), static_cast<int>(d.paidLines.size()));
    }
    if (!d.selectedRects.empty()) {
        // A dark frame inside the seat keeps the level colour visible.
        const int pw = std::clamp(static_cast<int>(std::lround(d.scale * 0.12)), 2, 4);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(kSelectedPen), pw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        for (QRect& r : d.selectedRects) {
            // Inset by half the pen width so the stroke stays inside the cell: a 3 px pen insets
            // by 1 on the top and left and by 2 on the bottom and right.
            const int a = pw / 2;
            r = r.adjusted(a, a, -(pw - a), -(pw - a));
            if (r.width() < 0) r.setWidth(0);
            if (r.height() < 0) r.setHeight(0);
        }
        p.drawRects(d.selectedRects.data(), static_cast<int>(d.selectedRects.size()));
    }

    // Seat numbers once the seats are large enough to hold them.
    if (d.scale >= 24.0) {
        QFont f = font();
        // 36% of a cell: 9 px at scale 24.
        f.setPixelSize(static_cast<int>(std::lround(d.scale * 0.36)));
        p.setFont(f);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        for (int by = by0; by <= by1; ++by)
            for (int bx = bx0; bx <= bx1; ++bx) {
                const int b = by * d.bucketsX + bx;
                for (std::int32_t i = d.bucketStart[b]; i < d.bucketStart[b + 1]; ++i) {
                    const Seat& s = d.seats[static_cast<std::size_t>(i)];
                    // Seats without a number are not labelled.
                    if (s.col < c0 || s.col > c1 || s.row < r0 || s.row > r1 || s.seatNo == 0) continue;
                    const int style = Impl::StyleOf(s);
                    if (style == kStyleSold || style == kStylePaid) continue;  // the cross says it all
                    p.setPen(TextOn(colours[static_cast<std::size_t>(style)]));
                    p.drawText(d.CellRect(s.col, s.row), Qt::AlignCenter, QString::number(s.seatNo));
                }
            }
    }
}

void TQORSeatMapCompositeShow::PaintLabels(QPainter& p, const QRect& area) {
    Impl& d = *d_;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Row names from 6 px per cell, with text at 62% of a cell, within 8..16 px.
    if (d.showRowNumbers && d.scale >= 6.0) {
        QFont f = font();
        const int px = std::clamp(static_cast<int>(std::lround(d.scale * 0.62)), 8, 16);
        f.setPixelSize(px);
        p.setFont(f);
        p.setPen(QColor(0xff455a64));
        for (const Label& l : d.rowLabels) {
            const QPointF at = d.ToDevice(l.anchor);
            // The box is twelve text heights wide and ends at the anchor, so long names grow to
            // the left.
            const QRectF box(at.x() - 12.0 * px, at.y() - px, 12.0 * px, 2.0 * px);
            if (!box.intersects(area)) continue;
            p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, l.text);
        }
    }
    if (!d.floorCaptions.empty()) {
        const QFont f = CaptionFont();
        p.setFont(f);
        const QFontMetrics fm(f);
        // Placement uses the same font as the drawing, so the boxes fit the text.
        d.PlaceCaptions(fm);
        for (std::size_t n = 0; n < d.floorCaptions.size(); ++n) {
            const Label& l = d.floorCaptions[n];
            const QRectF& place = d.captionBoxes[n];
            if (place.isEmpty()) continue;
            const QRectF box(d.ToDevice(place.topLeft()), place.size() * d.scale);
            if (!box.intersects(area)) continue;
            p.setPen(QColor(0xff90a4ae));
            p.setBrush(QColor(255, 255, 255, 230));
            p.drawRoundedRect(box, 4, 4);
            p.setPen(QColor(kText));
            p.drawText(box, Qt::AlignCenter, l.text);
        }
    }
}

void TQORSeatMapCompositeShow::PaintLegend(QPainter& p) {
    Impl& d = *d_;
    std::vector<LegendCell> cells;
    // Same layout as LegendStripHeight, so the map area starts just below this strip.
    const int h = LayoutLegend(fontMetrics(), d.sectionName, d.legend, width() - d.rightReserve, &cells);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = std::max(0, width() - d.rightReserve);
    p.fillRect(QRect(0, 0, w, h), Qt::white);
    p.setPen(QColor(0xffcfd8dc));
    p.drawLine(0, h - 1, w - 1, h - 1);
    QFont bold = font();
    bold.setBold(true);
    for (const LegendCell& c : cells) {
        const QRect s = c.swatch;
        switch (c.kind) {
            case kLegendTitle: break;
            case kLegendSelected:
                p.fillRect(s, Qt::white);
                p.setPen(QPen(QColor(kSelectedPen), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                p.drawRect(s.adjusted(1, 1, -1, -1));
                break;
            case kLegendHeld:
                p.fillRect(s, QColor(kHeldFill));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(kHeldMark));
                p.drawPolygon(QPolygon({s.topRight() + QPoint(1 - s.width() / 2, 0), s.topRight() + QPoint(1, 0),
                                        s.topRight() + QPoint(1, s.height() / 2)}));
                break;
            case kLegendSold:
            case kLegendPaid: {
                const bool sold = c.kind == kLegendSold;
                p.fillRect(s, QColor(sold ? kSoldFill : kPaidFill));
                const QRect m = s.adjusted(3, 3, -3, -3);
                p.setPen(QPen(QColor(sold ? kSoldMark : kPaidMark), sold ? 1.5 : 2.0));
                p.drawLine(m.topLeft(), m.bottomRight());
                p.drawLine(m.bottomLeft(), m.topRight());
                break;
            }
            case kLegendRefused:
                p.fillRect(s, Dimmed(0xff546e7a));
                break;
            default:
                // Level swatches use the widget's palette, so SetLevelColor shows here too;
                // entries without a level get the no-level colour.
                p.fillRect(s, QColor(d.palette[static_cast<std::size_t>(c.kind)]));
                p.setPen(QColor(0, 0, 0, 70));
                p.drawRect(s.adjusted(0, 0, -1, -1));
                break;
        }
        p.setFont(c.kind == kLegendTitle ? bold : font());
        p.setPen(QColor(kText));
        p.drawText(c.text, Qt::AlignLeft | Qt::AlignVCenter, c.label);
    }
}

void TQORSeatMapCompositeShow::PaintPromptLine(QPainter& p) {
    // Same height as the bottom reserve in MapArea.
    const int h = fontMetrics().height() + 8;
    const QRect strip(0, height() - h, width(), h);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(strip, QColor(0xffeceff1));
    p.setPen(QColor(0xffcfd8dc));
    p.drawLine(strip.topLeft(), strip.topRight());
    p.setFont(font());
    p.setPen(QColor(kText));
    // The selected-seat count sits on the right; its width plus margins is kept free of the
    // prompt.
    const QString count = QStringLiteral("已选座位：%1").arg(d_->selectedCount);
    const int countWidth = fontMetrics().horizontalAdvance(count) + 2 * kMargin;
    const QRect promptRect = strip.adjusted(kMargin, 0, -countWidth, 0);
    // The prompt first; the hint on the mouse and keys fills what is left.
    const int promptWidth = std::min(promptRect.width(), fontMetrics().horizontalAdvance(d_->prompt));
    p.drawText(promptRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(d_->prompt, Qt::ElideRight, promptRect.width()));
    const QRect hintRect = promptRect.adjusted(promptWidth + (d_->prompt.isEmpty() ? 0 : 3 * kMargin), 0, -kMargin, 0);
    // The hint shows only when more than 60 px remain.
    if (hintRect.width() > 6 * kMargin) {
        p.setPen(QColor(0xff607d8b));
        p.drawText(hintRect, Qt::AlignRight | Qt::AlignVCenter,
                   fontMetrics().elidedText(QString::fromUtf8(kSeatMapHint), Qt::ElideRight, hintRect.width()));
        p.setPen(QColor(kText));
    }
    p.drawText(strip.adjusted(0, 0, -kMargin, 0), Qt::AlignRight | Qt::AlignVCenter, count);
}

// ---------------------------------------------------------------------------
// interaction

void TQORSeatMapCompositeShow::ToggleSeatAt(const QPoint& pos) {
    const std::int64_t code = SeatCodeAt(pos);
    const int i = code < 0 ? -1 : d_->IndexOfCode(code);
    if (i < 0) return;
    Seat& s = d_->seats[static_cast<std::size_t>(i)];
    // Seats that are not offered (refused, held, sold, locked) ignore clicks.
    if (!(s.flags & kOffered)) return;
    s.flags ^= kSelected;
    d_->selectedCount += (s.flags & kSelected) ? 1 : -1;
    SelectionChanged();
}

// Band in widget pixels. Without add, the old selection is dropped first, so a band over no
// offered seat clears it.
void TQORSeatMapCompositeShow::SelectInBand(const QRect& band, bool add) {
    Impl& d = *d_;
    const QPointF w0 = d.ToWorld(QPointF(band.topLeft()));
    const QPointF w1 = d.ToWorld(QPointF(band.right() + 1, band.bottom() + 1));
    bool changed = false;
    if (!add) {
        for (Seat& s : d.seats)
            if (s.flags & kSelected) {
                s.flags &= static_cast<std::uint8_t>(~kSelected);
                changed = true;
            }
        d.selectedCount = 0;
    }
    // A seat is inside when its centre is.
    const int c0 = std::max(d.minCol, static_cast<int>(std::ceil(w0.x() - 0.5)));
    const int c1 = std::min(d.maxCol, static_cast<int>(std::floor(w1.x() - 0.5)));
    const int r0 = std::max(d.minRow, static_cast<int>(std::ceil(w0.y() - 0.5)));
    const int r1 = std::min(d.maxRow, static_cast<int>(std::floor(w1.y() - 0.5)));
    if (!d.seats.empty() && c0 <= c1 && r0 <= r1) {
        for (int by = (r0 - d.minRow) / kBucket; by <= (r1 - d.minRow) / kBucket; ++by)
            for (int bx = (c0 - d.minCol) / kBucket; bx <= (c1 - d.minCol) / kBucket; ++bx) {
                const int b = by * d.bucketsX + bx;
                for (std::int32_t i = d.bucketStart[b]; i < d.bucketStart[b + 1]; ++i) {
                    Seat& s = d.seats[static_cast<std::size_t>(i)];
                    if (s.col < c0 || s.col > c1 || s.row < r0 || s.row > r1) continue;
                    // Seats already selected are not counted twice.
                    if (!(s.flags & kOffered) || (s.flags & kSelected)) continue;
                    s.flags |= kSelected;
                    ++d.selectedCount;
                    changed = true;
                }
            }
    }
    if (changed) SelectionChanged();
}

bool TQORSeatMapCompositeShow::event(QEvent* e) {
    // Tooltips are answered here: a seat's description, tied to its cell rectangle, while over a
    // seat; hidden anywhere else.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const std::int64_t code = SeatCodeAt(help->pos());
        if (code >= 0)
            QToolTip::showText(help->globalPos(), SeatDescription(code), this, SeatRect(code).toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void TQORSeatMapCompositeShow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Only a fitted view follows the new size.
    if (d_->fitted) FitToSection();
}

void TQORSeatMapCompositeShow::mousePressEvent(QMouseEvent* e) {
    Impl& d = *d_;
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton && !d.spaceDown) {
        d.drag = Impl::Drag::Press;
        d.pressPos = pos;
        // Ctrl at press decides whether a band adds.
        d.bandAdds = e->modifiers() & Qt::ControlModifier;
    } else if (e->button() == Qt::MiddleButton || e->button() == Qt::RightButton ||
               (e->button() == Qt::LeftButton && d.spaceDown)) {
        d.drag = Impl::Drag::Pan;
        d.lastPos = pos;
        setCursor(Qt::ClosedHandCursor);
    }
    e->accept();
}

void TQORSeatMapCompositeShow::mouseMoveEvent(QMouseEvent* e) {
    Impl& d = *d_;
    const QPoint pos = e->position().toPoint();
    switch (d.drag) {
        case Impl::Drag::Press:
            // Short moves stay a click.
            if ((pos - d.pressPos).manhattanLength() < QApplication::startDragDistance()) break;
            d.drag = Impl::Drag::Band;
            [[fallthrough]];
        case Impl::Drag::Band:
            d.band = QRect(d.pressPos, pos).normalized();
            update();
            break;
        case Impl::Drag::Pan:
            // Pans by the pointer's movement since the last event.
            PanBy(QPointF(pos - d.lastPos));
            d.lastPos = pos;
            break;
        case Impl::Drag::None: break;
    }
    e->accept();
}

void TQORSeatMapCompositeShow::mouseReleaseEvent(QMouseEvent* e) {
    Impl& d = *d_;
    const Impl::Drag drag = d.drag;
    d.drag = Impl::Drag::None;
    // A press without a drag is a click and toggles the seat at the press point.
    if (drag == Impl::Drag::Press && e->button() == Qt::LeftButton) {
        ToggleSeatAt(d.pressPos);
    } else if (drag == Impl::Drag::Band && e->button() == Qt::LeftButton) {
        d.band = QRect(d.pressPos, e->position().toPoint()).normalized();
        SelectInBand(d.band & MapArea(), d.bandAdds);  // seats under the reserved strip are not drawn
        update();
    } else if (drag == Impl::Drag::Pan) {
        if (d.spaceDown)
            setCursor(Qt::OpenHandCursor);
        else
            unsetCursor();
    } else if (drag != Impl::Drag::None) {
        d.drag = drag;  // another button went up; the drag goes on
    }
    e->accept();
}

void TQORSeatMapCompositeShow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The first click of the pair toggled the seat; the pair only fits the view.
    ToggleSeatAt(e->position().toPoint());
    d_->drag = Impl::Drag::None;
    FitToSection();
    e->accept();
}

void TQORSeatMapCompositeShow::wheelEvent(QWheelEvent* e) {
    // Vertical wheel first, horizontal when that is zero.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    // 1.2 per standard notch of 120: two notches zoom by 1.44, one notch back by 1/1.2.
    if (delta != 0) ZoomBy(std::pow(1.2, delta / 120.0), e->position());
    e->accept();
}

void TQORSeatMapCompositeShow::keyPressEvent(QKeyEvent* e) {
    Impl& d = *d_;
    const QRect area = MapArea();
    // Arrow steps are an eighth of the map area, at least 20 px; Left moves the content right to
    // show what lies to its left.
    const double stepX = std::max(20, area.width() / 8), stepY = std::max(20, area.height() / 8);
    switch (e->key()) {
        case Qt::Key_Left: PanBy(QPointF(stepX, 0)); break;
        case Qt::Key_Right: PanBy(QPointF(-stepX, 0)); break;
        case Qt::Key_Up: PanBy(QPointF(0, stepY)); break;
        case Qt::Key_Down: PanBy(QPointF(0, -stepY)); break;
        case Qt::Key_Plus:
        case Qt::Key_Equal: ZoomBy(1.25, QPointF(area.center())); break;
        case Qt::Key_Minus: ZoomBy(0.8, QPointF(area.center())); break;
        case Qt::Key_Home:
        case Qt::Key_0:
        case Qt::Key_F: FitToSection(); break;
        case Qt::Key_Escape:
            if (d.drag == Impl::Drag::Band) {
                d.drag = Impl::Drag::None;
                update();
            }
            break;
        case Qt::Key_Space:
            // Repeats of a held space change nothing.
            if (!e->isAutoRepeat()) {
                d.spaceDown = true;
                if (d.drag == Impl::Drag::None) setCursor(Qt::OpenHandCursor);
            }
            break;
        default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void TQORSeatMapCompositeShow::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        d_->spaceDown = false;
        // A pan in progress keeps its closed-hand cursor.
        if (d_->drag != Impl::Drag::Pan) unsetCursor();
        e->accept();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void TQORSeatMapCompositeShow::focusOutEvent(QFocusEvent* e) {
    // Losing focus ends any drag and the space state, because their release events may never
    // arrive.
    d_->spaceDown = false;
    if (d_->drag != Impl::Drag::None) {
        d_->drag = Impl::Drag::None;
        update();
    }
    unsetCursor();
    QWidget::focusOutEvent(e);
}

}  // namespace qor::platform
