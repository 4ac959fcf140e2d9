/*
 * Builds a framed panel with a dark caption strip, holding a bold title and a close button, over a
 * client widget that takes the rest of the height. The constructor builds both parts and leaves
 * the window hidden. SetClient swaps the placeholder client for the caller's widget. When
 * staysOnTop is set, showEvent raises the window above its siblings.
 */
#include "EmbeddedWindow.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qor {

// Takes the first listed family that is installed.
QString SongTiFamily() {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                  QStringLiteral("Noto Sans CJK SC")})
        if (installed.contains(family)) return family;
    // Falls back to the plain name when none of the candidates is installed.
    return QStringLiteral("宋体");
}

TEmbeddedWindow::TEmbeddedWindow(const QString& caption, int width, int height, bool staysOnTop, QWidget* parent)
    : QFrame(parent),
      caption_(new QWidget(this)),
      title_(new QLabel(caption, caption_)),
      close_(new QToolButton(caption_)),
      client_(new QWidget(this)),
      staysOnTop_(staysOnTop) {
    setWindowTitle(caption);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);

    caption_->setObjectName("Caption");
    caption_->setFixedHeight(kCaptionHeight);
    caption_->setAutoFillBackground(true);
    QPalette bar = caption_->palette();
    bar.setColor(QPalette::Window, QColor(0x0A, 0x24, 0x6A));
    bar.setColor(QPalette::WindowText, Qt::white);
    caption_->setPalette(bar);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    close_->setObjectName("CloseButton");
    close_->setText(QStringLiteral("×"));
    close_->setAutoRaise(true);
    // With kCaptionHeight 20 the button is 18×18, so it fits inside the strip.
    close_->setFixedSize(kCaptionHeight - 2, kCaptionHeight - 2);
    connect(close_, &QToolButton::clicked, this, &QWidget::close);

    auto* barLayout = new QHBoxLayout(caption_);
    barLayout->setContentsMargins(4, 0, 1, 0);
    barLayout->addWidget(title_, 1);
    barLayout->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(caption_);
    layout->addWidget(client_, 1);
    resize(width, height);
    // The window stays hidden until its owner calls show.
    hide();
}

void TEmbeddedWindow::SetClient(QWidget* client) {
    // The layout hands back the old widget's item, which is ours to free.
    delete layout()->replaceWidget(client_, client);
    // The placeholder widget is no longer in the layout, so it is freed here.
    delete client_;
    client_ = client;
    // Reparenting makes the window the new client's owner. The widget is not yet visible, so show
    // is called.
    client_->setParent(this);
    client_->show();
}

void TEmbeddedWindow::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Runs on every show, so the window comes back above siblings that covered it while it was
    // hidden.
    if (staysOnTop_) raise();
}

}  // namespace qor
