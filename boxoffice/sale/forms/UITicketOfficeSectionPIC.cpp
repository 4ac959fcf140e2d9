/*
 * Embedded "分区示意图" window whose client is a QLabel that stretches its picture over the whole
 * client area. Closing the window clears the seat-sale module's section-picture flag, provided the
 * module exists.
 */
#include "UITicketOfficeSectionPIC.h"

#include <QCloseEvent>
#include <QLabel>

#include "CDTicketOfficeShow.h"

namespace qor {

TUITicketOfficeSectionPIC::TUITicketOfficeSectionPIC(QWidget* parent)
    : TEmbeddedWindow(QStringLiteral("分区示意图"), 408, 327, true, parent), image_(new QLabel) {
    setObjectName("UITicketOfficeSectionPIC");
    image_->setObjectName("Image1");
    image_->setScaledContents(true);
    image_->setMinimumSize(1, 1);
    // With the Ignored size policy and a 1×1 minimum, the picture's size never pushes the window
    // larger.
    image_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    SetClient(image_);
}

void TUITicketOfficeSectionPIC::FormClose() {
    if (CDTicketOfficeShow) CDTicketOfficeShow->SetSectionPictureShown(false);
}

void TUITicketOfficeSectionPIC::closeEvent(QCloseEvent* event) {
    FormClose();
    TEmbeddedWindow::closeEvent(event);
}

}  // namespace qor
