#pragma once
// Paints a laid-out ticket face with Qt: on the control, into an image for the
// spool folder, on a printer page.

#include <QImage>
#include <QRectF>

#include "TicketFaceLayout.h"

class QPainter;

namespace qor::platform {

// The resolution of a ticket written to the spool folder.
inline constexpr int kTicketImageDpi = 200;

// Paints `page` into `target` (device pixels of the painter's device), the
// face's width mapped to the target's width. Text, codes and pictures keep
// their places and sizes in 0.01 inch at that scale; a missing picture draws
// nothing, a code the encoder refuses draws nothing.
void PaintTicket(QPainter& painter, const TicketPage& page, const QRectF& target);

// The face on white at `dpi`: (width / 100 × dpi) by (height / 100 × dpi) pixels.
QImage RenderTicket(const TicketPage& page, int dpi = kTicketImageDpi);

}  // namespace qor::platform
