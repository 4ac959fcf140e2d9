#pragma once
// "套票政策": one line per price level of the performance's package
// policies, each with a box in the level's colour.

#include <QColor>
#include <string>
#include <vector>

#include "EmbeddedWindow.h"

namespace qor {

// The colour of a price level in the level-colour list; invalid for a name not
// in it. The seat map draws its levels in the same colours.
QColor LevelQColor(const std::string& level);

class TUITicketOfficeSalePoliciesBySuite : public TEmbeddedWindow {
    Q_OBJECT
public:
    explicit TUITicketOfficeSalePoliciesBySuite(QWidget* parent = nullptr);

    // level=text lines, drawn in order.
    const std::vector<std::string>& SuitePolicyText() const { return SuitePolicyText_; }
    void SetSuitePolicyText(std::vector<std::string> lines);

    // Paints the lines on the client area (run on every paint).
    void DrawPriceInfo(QWidget& canvas);

private:
    std::vector<std::string> SuitePolicyText_;
};

}  // namespace qor
