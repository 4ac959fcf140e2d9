#pragma once
// "分区示意图": the current section's picture, stretched over the window.

#include "EmbeddedWindow.h"

class QLabel;

namespace qor {

class TUITicketOfficeSectionPIC : public TEmbeddedWindow {
    Q_OBJECT
public:
    explicit TUITicketOfficeSectionPIC(QWidget* parent = nullptr);

    QLabel* Image1() const { return image_; }

    // Clears the seat-sale module's SectionPictureShown.
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* image_;
};

}  // namespace qor
