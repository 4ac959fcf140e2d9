#pragma once
// One QApplication for every Qt test of this binary (the offscreen platform
// comes from the test's environment), and the window title the offscreen
// platform does not draw, for the pictures.

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QWidget>

namespace qor::platform::testing {

inline void EnsureApplication() {
    static int argc = 1;
    static char arg0[] = "ui_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

// The widget's picture under a title bar that carries its window title.
inline QImage WithTitleBar(QWidget& w) {
    const QPixmap body = w.grab();
    QImage image(body.width(), body.height() + 30, QImage::Format_RGB32);
    image.fill(QColor(0x3c, 0x4a, 0x5c));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = w.font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(10, 0, body.width() - 20, 30), Qt::AlignVCenter | Qt::AlignLeft, w.windowTitle());
    p.drawPixmap(0, 30, body);
    p.end();
    return image;
}

}  // namespace qor::platform::testing
