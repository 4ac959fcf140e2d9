#pragma once
// The introduction form of a performance: its name and introduction address,
// in Chinese or in English. A web address opens in the form's embedded
// browser; text or HTML kept in the field is shown in the text view.

#include <QDialog>
#include <QUrl>
#include <functional>
#include <string>

#include "CDTicketOfficeSearchShow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QWebEngineView;

namespace qor {

class TUIProductInfoShow : public QDialog {
    Q_OBJECT
public:
    explicit TUIProductInfoShow(const TProductInfoRequest& info, QWidget* parent = nullptr);
    ~TUIProductInfoShow() override;

    // Where a web address goes in place of the embedded browser (tests that
    // check the address without the web engine); empty: the embedded browser.
    // Only http and https addresses ever reach either.
    using UrlOpener = std::function<void(const QUrl&)>;
    static void SetUrlOpener(UrlOpener opener);

    enum class TView { Text, Web };
    // The view the form shows: the text view, or the embedded browser.
    TView ShownView() const;

    void ShowChinese();
    void ShowEnglish();
    bool ShowsEnglish() const { return english_; }

    QLineEdit* NameEdit() const { return edtName_; }
    QLineEdit* UrlEdit() const { return edtUrl_; }
    QLabel* UrlLabel() const { return lblUrl_; }
    QTextBrowser* Browser() const { return browser_; }
    // The embedded browser; made at the first web address it opens.
    QWebEngineView* WebView() const { return web_; }
    QPushButton* ChineseButton() const { return btnChinese_; }
    QPushButton* EnglishButton() const { return btnEnglish_; }
    QPushButton* CloseButton() const { return btnClose_; }

protected:
    void done(int result) override;

private:
    void Show(bool english);
    void Open(const std::string& field);
    void OpenWeb(const QUrl& url);

    TProductInfoRequest info_;
    bool english_ = false;
    QLineEdit* edtName_;
    QLabel* lblUrl_;
    QLineEdit* edtUrl_;
    QStackedWidget* views_;
    QTextBrowser* browser_;
    QWidget* webPage_;
    QWebEngineView* web_ = nullptr;
    QUrl requested_;  // the address the embedded browser was last asked to open
    QPushButton* btnChinese_;
    QPushButton* btnEnglish_;
    QPushButton* btnClose_;
};

// The introduction form while it is shown.
extern TUIProductInfoShow* UIProductInfoShow;

}  // namespace qor
