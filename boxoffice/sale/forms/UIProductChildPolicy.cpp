/*
 * Shows the child-ticket policy text in a bold red label on the window's client area.
 * SetChildPolicyText only stores the text and asks the client to repaint. The event filter
 * installed on the client catches that paint and runs FormPaint, which copies the stored text into
 * the label.
 */
#include "UIProductChildPolicy.h"

#include <QEvent>
#include <QLabel>

namespace qor {

TUIProductChildPolicy::TUIProductChildPolicy(QWidget* parent)
    : TEmbeddedWindow(QStringLiteral("儿童政策"), 300, 98, false, parent), label_(new QLabel(Client())) {
    setObjectName("UIProductChildPolicy");
    label_->setObjectName("QORLabelChildPolicy");
    QFont font(SongTiFamily());
    font.setPixelSize(16);
    font.setBold(true);
    label_->setFont(font);
    QPalette red = label_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    label_->setPalette(red);
    label_->move(16, 24);
    Client()->installEventFilter(this);
}

void TUIProductChildPolicy::SetChildPolicyText(const std::string& text) {
    ChildPolicyText_ = text;
    Client()->update();
}

void TUIProductChildPolicy::FormPaint() {
    const QString text = QString::fromStdString(ChildPolicyText_);
    // Returning early for unchanged text keeps every repaint from setting the label again and
    // resizing it.
    if (label_->text() == text) return;
    label_->setText(text);
    label_->adjustSize();
}

bool TUIProductChildPolicy::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Client() && event->type() == QEvent::Paint) FormPaint();
    return TEmbeddedWindow::eventFilter(watched, event);
}

}  // namespace qor
