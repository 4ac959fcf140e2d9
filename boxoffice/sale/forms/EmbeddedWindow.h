#pragma once
// A small window that lives inside the main form: a caption strip with a
// close button over a client area. Sizes given to it are outer sizes, the
// coordinates its content uses are those of the client area.

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;

namespace qor {

// The font family for 宋体 text: itself where installed, else a CJK serif that is.
QString SongTiFamily();

class TEmbeddedWindow : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 20;

    TEmbeddedWindow(const QString& caption, int width, int height, bool staysOnTop, QWidget* parent);

    QWidget* Client() const { return client_; }
    bool StaysOnTop() const { return staysOnTop_; }
    // Puts `client` in place of the empty client area (the window owns it).
    void SetClient(QWidget* client);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* caption_;
    QLabel* title_;
    QToolButton* close_;
    QWidget* client_;
    bool staysOnTop_;
};

}  // namespace qor
