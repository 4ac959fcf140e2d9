/*
 * Embedded "套票政策" window that draws package-policy lines on a private canvas widget used as its
 * client. The canvas's paintEvent calls back into DrawPriceInfo, and SetSuitePolicyText stores new
 * lines and asks the canvas to repaint. PolicyLinePlaces gives each line's text position and an
 * optional colour box. Colours are numbers in $00BBGGRR form, which LevelQColor also decodes for
 * level names.
 */
#include "UITicketOfficeSalePoliciesBySuite.h"

#include <QPainter>
#include <QPaintEvent>

#include "TicketOfficeShowDM.h"

namespace qor {

namespace {

// $00BBGGRR as the colour it names.
QColor FromColorNumber(std::uint32_t bgr) {
    // Red is the low byte. For example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

class TPriceInfoCanvas : public QWidget {
public:
    TPriceInfoCanvas(TUITicketOfficeSalePoliciesBySuite& window) : window_(window) {
        setObjectName("PriceInfo");
    }

protected:
    void paintEvent(QPaintEvent*) override { window_.DrawPriceInfo(*this); }

private:
    TUITicketOfficeSalePoliciesBySuite& window_;
};

}  // namespace

QColor LevelQColor(const std::string& level) {
    const auto color = LevelColorOf(level);
    // An invalid QColor signals that LevelColorOf knows no colour for the level.
    return color ? FromColorNumber(*color) : QColor();
}

TUITicketOfficeSalePoliciesBySuite::TUITicketOfficeSalePoliciesBySuite(QWidget* parent)
    : TEmbeddedWindow(QStringLiteral("套票政策"), 300, 310, true, parent) {
    setObjectName("UITicketOfficeSalePoliciesBySuite");
    // The platform's form font: 宋体 of 9 points.
    QFont songTi(SongTiFamily());
    songTi.setPixelSize(12);
    setFont(songTi);
    SetClient(new TPriceInfoCanvas(*this));
}

void TUITicketOfficeSalePoliciesBySuite::SetSuitePolicyText(std::vector<std::string> lines) {
    SuitePolicyText_ = std::move(lines);
    Client()->update();
}

void TUITicketOfficeSalePoliciesBySuite::DrawPriceInfo(QWidget& canvas) {
    QPainter painter(&canvas);
    painter.setFont(font());
    for (const TPolicyLinePlace& line : PolicyLinePlaces(SuitePolicyText_)) {
        if (line.color) {
            // The right and bottom edges stay outside, as the platform fills rectangles.
            painter.fillRect(QRect(QPoint(line.boxLeft, line.boxTop), QPoint(line.boxRight - 1, line.boxBottom - 1)),
                             FromColorNumber(*line.color));
        }
        painter.setPen(palette().color(QPalette::WindowText));
        // Each line is clipped to a 25-pixel-high strip that runs from its text position to the
        // canvas's right edge.
        painter.drawText(QRect(line.textLeft, line.textTop, canvas.width() - line.textLeft, 25),
                         Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(line.text));
    }
}

}  // namespace qor
