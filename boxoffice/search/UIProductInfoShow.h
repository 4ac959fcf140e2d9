#pragma once
// The introduction form of a performance: its name and introduction address,
// in Chinese or in English. Web addresses open in the desktop's browser;
// text or HTML kept in the field is shown in place.

#include <QDialog>
#include <QUrl>
#include <functional>
#include <string>

#include "CDTicketOfficeSearchShow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace qor {

class TUIProductInfoShow : public QDialog {
    Q_OBJECT
public:
    explicit TUIProductInfoShow(const TProductInfoRequest& info, QWidget* parent = nullptr);
    ~TUIProductInfoShow() override;

    // Opens a web address outside the program; the desktop's browser unless
    // replaced (tests). Only http and https addresses ever reach it.
    using UrlOpener = std::function<void(const QUrl&)>;
    static void SetUrlOpener(UrlOpener opener);

    void ShowChinese();
    void ShowEnglish();
    bool ShowsEnglish() const { return english_; }

    QLineEdit* NameEdit() const { return edtName_; }
    QLineEdit* UrlEdit() const { return edtUrl_; }
    QLabel* UrlLabel() const { return lblUrl_; }
    QTextBrowser* Browser() const { return browser_; }
    QPushButton* ChineseButton() const { return btnChinese_; }
    QPushButton* EnglishButton() const { return btnEnglish_; }
    QPushButton* CloseButton() const { return btnClose_; }

protected:
    void done(int result) override;

private:
    void Show(bool english);
    void Open(const std::string& field);
    static void OpenOutside(const QUrl& url);

    TProductInfoRequest info_;
    bool english_ = false;
    QLineEdit* edtName_;
    QLabel* lblUrl_;
    QLineEdit* edtUrl_;
    QTextBrowser* browser_;
    QPushButton* btnChinese_;
    QPushButton* btnEnglish_;
    QPushButton* btnClose_;
};

// The introduction form while it is shown.
extern TUIProductInfoShow* UIProductInfoShow;

}  // namespace qor
