#pragma once
// The seat map: one custom-painted widget showing one section of a hall, bound
// to the section, floor, row, seat and price datasets of the sale module.
//
// The widget reads the datasets only when told to (UpdateSection,
// UpdateSeat, SetFilter, GatherSelectedSeat); painting and picking work on
// its own per-seat draw data, so edits the module posts to the seat rows
// (STATUS "B" on gathering) do not disturb the selection until the next
// UpdateSeat.

#include <QWidget>

class QPainter;
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor::platform {

class TClientDataSet;

// How the map is used, shown in its prompt line.
inline constexpr const char* kSeatMapHint =
    "单击选座 · 拖框选一片（Ctrl 加选）· 滚轮或 +/- 缩放 · 右键拖动或方向键平移 · Home 复原";

class TQORSeatMapCompositeShow : public QWidget {
    Q_OBJECT

public:
    explicit TQORSeatMapCompositeShow(QWidget* parent = nullptr);
    ~TQORSeatMapCompositeShow() override;

    // --- sources -----------------------------------------------------------
    // The floor dataset may be nested in the section dataset (or carry
    // SECTIONCODE), the row dataset nested in the floor dataset (or carry
    // FLOORNO). The widget keeps the pointers; they must outlive it or be
    // set to nullptr first.
    void SetSectionSource(TClientDataSet* ds);
    void SetFloorSource(TClientDataSet* ds);
    void SetRowSource(TClientDataSet* ds);
    void SetSeatSource(TClientDataSet* ds);
    // Whether the order holding a seat ("B") is a booking rather than a sale
    // being made, asked when the seat's tooltip shows; unset, both read 锁定.
    void SetBookingTest(std::function<bool(const std::string& orderCode)> test);
    void SetPriceSource(TClientDataSet* ds);

    // --- operations the sale module calls ------------------------------------
    // Drops the drawn section, seats and selection (the prompt stays).
    void ClearData();
    // Builds the drawing of the section dataset's current row: its cell grid
    // (CELLROWS x CELLCOLUMNS), floor captions and row names; reads the legend
    // from the price dataset.
    void UpdateSection();
    // Filter in the client-dataset syntax over the seat rows: only seats whose
    // rows match may be selected. Raises FilterError for an invalid text and
    // keeps the filter in force before. Checked against the seat dataset's
    // fields when it has any, else at the next UpdateSeat. With seats drawn,
    // the new filter applies at once (the seats are read again, as by UpdateSeat).
    void SetFilter(const std::string& text);
    const std::string& Filter() const;
    // Rebuilds every seat from the seat dataset (X/Y cell, PRICELEVEL, STATUS,
    // KIND, the filter); seats still offered stay selected, locks are dropped.
    void UpdateSeat();

    int GetSelectedCellCount() const;
    // True when no two selected seats lie on different floors.
    bool IsSelectSameFloor() const;
    int GetSelectNumByPriceLevel(const std::string& level) const;
    // Writes SELECTED = "Y" into the seat row of every selected seat and posts
    // it, so that the seats stand as changes of the seat dataset.
    void GatherSelectedSeat();
    void ClearSelection();
    // The selected seats are drawn as taken and cannot be selected until the
    // next UpdateSeat; the selection is emptied.
    void LockSelectedCells();
    void SetPrompt(const QString& text);
    QString Prompt() const;
    // The colour of a price level (A to N, the legend's L S X Y Z), for seats
    // and legend alike; other letters are ignored.
    void SetLevelColor(const std::string& level, QColor colour);
    QColor LevelColor(const std::string& level) const;
    // A strip of that many pixels at the right edge stays free of legend and
    // seats, for windows laid over the map.
    void SetRightReserve(int pixels);
    int RightReserve() const;
    // Row names at the start of each row; floor captions are always drawn.
    void SetShowRowNumbers(bool show);
    bool ShowRowNumbers() const;

    // Called (like the selectionChanged signal) whenever the set of selected
    // seats changes.
    std::function<void()> OnSelectionChanged;

    // --- queries for the form and tests ---------------------------------------
    std::vector<std::int64_t> SelectedSeatCodes() const;  // in seat-row order
    bool IsSeatSelected(std::int64_t seatCode) const;
    // Drawn and offered by the filter (neither taken, locked nor refused).
    bool IsSeatOffered(std::int64_t seatCode) const;
    int SeatCount() const;  // drawn seats (hidden seats left out)
    // The seat under a widget point, or -1.
    std::int64_t SeatCodeAt(const QPoint& pos) const;
    // The seat's cell in widget coordinates; empty when not drawn.
    QRectF SeatRect(std::int64_t seatCode) const;
    // Floor, row, seat number, level and price, status; a paid seat whose
    // ticket is not printed names its order.
    QString SeatDescription(std::int64_t seatCode) const;
    // The legend's level entries as drawn ("B 980元"), in price-row order.
    std::vector<QString> LegendTexts() const;
    // The legend's entries after the levels: the seat states, in drawn order.
    std::vector<QString> StateLegendTexts() const;
    // The floor captions drawn at the present zoom, in widget coordinates;
    // a caption that finds no room clear of the seats is left out.
    std::vector<std::pair<QString, QRectF>> FloorCaptionRects() const;

    // --- view ---------------------------------------------------------------
    void FitToSection();
    // Multiplies the zoom, keeping the widget point `anchor` over the same spot.
    void ZoomBy(double factor, const QPointF& anchor);
    void PanBy(const QPointF& delta);
    double Zoom() const;  // pixels per cell

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionChanged();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;

    void SelectionChanged();
    QFont CaptionFont() const;
    int LegendStripHeight() const;
    QRect MapArea() const;  // between the legend and the prompt line
    void PaintSeats(QPainter& p, const QRect& area);
    void PaintLabels(QPainter& p, const QRect& area);
    void PaintLegend(QPainter& p);
    void PaintPromptLine(QPainter& p);
    void ToggleSeatAt(const QPoint& pos);
    void SelectInBand(const QRect& band, bool add);
};

}  // namespace qor::platform
