/*
 * Shows a performance's name and one of its two introduction fields, Chinese or English, in a
 * dialog whose stacked widget holds a text view and a holder page for a web view. Show picks the
 * field and fills the address edit. Open turns the field through ProductInfoPageOf into a blank
 * view, HTML, plain text or a web address, and only http or https addresses go on to OpenWeb.
 * OpenWeb hands the address to the process-wide opener when one is set. Otherwise it makes the web
 * view on first use and loads the address, falling back to the text view with a message if that
 * load fails.
 */
#include "UIProductInfoShow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

#include "ProductInfoPage.h"

namespace qor {

// Set by the search form only while its modal dialog runs. The destructor resets it only when it
// still names the dialog being destroyed.
TUIProductInfoShow* UIProductInfoShow = nullptr;

namespace {

// A function-local static, so there is one opener per process, shared by every dialog and made on
// first use. SetUrlOpener replaces it and OpenWeb reads it.
TUIProductInfoShow::UrlOpener& Opener() {
    static TUIProductInfoShow::UrlOpener opener;
    return opener;
}

// An invalid URL or any scheme other than http or https returns false, so such a link is dropped
// and never reaches the web view or the opener.
bool IsWeb(const QUrl& url) {
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The web engine's sandbox refuses to run as root (tills that run the program
// as root, containers, CI): there it is switched off before the engine starts.
// Only the performance's introduction pages are shown in it.
void PrepareWebEngine() {
    // Sets the variable only when it is unset or empty, so a value the environment already gives
    // is kept. OpenWeb calls this just before making the first QWebEngineView.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace

// Ends in Show(false), so a new dialog always opens on the Chinese field.
TUIProductInfoShow::TUIProductInfoShow(const TProductInfoRequest& info, QWidget* parent)
    : QDialog(parent), info_(info) {
    auto* nameLabel = new QLabel(QStringLiteral("演出名称:"), this);
    edtName_ = new QLineEdit(this);
    lblUrl_ = new QLabel(this);
    edtUrl_ = new QLineEdit(this);
    views_ = new QStackedWidget(this);
    browser_ = new QTextBrowser(views_);
    // The text view never follows a link itself: a web link opens in the embedded browser.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    // anchorClicked still fires with link following switched off. A non-web link does nothing
    // here, and the text view keeps its content.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (IsWeb(url)) OpenWeb(url);
    });
    // Stays an empty holder until OpenWeb adds the web view to its zero-margin layout. ShownView
    // tells the two views apart by comparing against this widget.
    webPage_ = new QWidget(views_);
    auto* webLayout = new QVBoxLayout(webPage_);
    webLayout->setContentsMargins(0, 0, 0, 0);
    // Added first, so the text view is index 0 and the stack starts on it.
    views_->addWidget(browser_);
    views_->addWidget(webPage_);
    btnChinese_ = new QPushButton(QStringLiteral("中文介绍网址"), this);
    btnEnglish_ = new QPushButton(QStringLiteral("英文介绍网址"), this);
    btnClose_ = new QPushButton(QStringLiteral("关闭"), this);
    connect(btnChinese_, &QPushButton::clicked, this, &TUIProductInfoShow::ShowChinese);
    connect(btnEnglish_, &QPushButton::clicked, this, &TUIProductInfoShow::ShowEnglish);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QHBoxLayout;
    fields->addWidget(nameLabel);
    fields->addWidget(edtName_, 2);
    fields->addSpacing(12);
    fields->addWidget(lblUrl_);
    fields->addWidget(edtUrl_, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnChinese_);
    buttons->addWidget(btnEnglish_);
    buttons->addStretch();
    buttons->addWidget(btnClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(views_, 1);
    layout->addLayout(buttons);

    // Filled once from the stored copy of the request; only the address edit and label change with
    // the language.
    edtName_->setText(Q(info_.ProductName));
    for (QLineEdit* edit : {edtName_, edtUrl_}) edit->setReadOnly(true);
    browser_->setReadOnly(true);
    resize(900, 600);
    Show(false);
}

TUIProductInfoShow::~TUIProductInfoShow() {
    if (UIProductInfoShow == this) UIProductInfoShow = nullptr;
}

void TUIProductInfoShow::SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }

void TUIProductInfoShow::ShowChinese() { Show(false); }

void TUIProductInfoShow::ShowEnglish() { Show(true); }

void TUIProductInfoShow::Show(bool english) {
    english_ = english;
    setWindowTitle(english ? QStringLiteral("演出介绍(英文)") : QStringLiteral("演出介绍(中文)"));
    lblUrl_->setText(english ? QStringLiteral("英文网址:") : QStringLiteral("中文网址:"));
    const std::string& field = english ? info_.EnglishUrl : info_.ChineseUrl;
    edtUrl_->setText(Q(field));
    // With the cursor at 0, a long address shows its beginning rather than its end.
    edtUrl_->setCursorPosition(0);
    // Open gets the raw field from the request, not the text of the edit.
    Open(field);
}

TUIProductInfoShow::TView TUIProductInfoShow::ShownView() const {
    // Any current widget other than webPage_ counts as Text.
    return views_->currentWidget() == webPage_ ? TView::Web : TView::Text;
}

void TUIProductInfoShow::Open(const std::string& field) {
    // Switches to the text view first, so every non-web outcome, including the error text below,
    // appears there and any earlier web page is hidden.
    views_->setCurrentWidget(browser_);
    const TProductInfoPage page = ProductInfoPageOf(field);
    switch (page.Kind) {
        case TProductInfoPageKind::Blank: browser_->clear(); return;
        case TProductInfoPageKind::Html: browser_->setHtml(Q(page.Content)); return;
        case TProductInfoPageKind::Text: browser_->setPlainText(Q(page.Content)); return;
        case TProductInfoPageKind::Web: break;
    }
    // StrictMode makes a malformed address invalid instead of corrected. IsWeb then rejects it,
    // and the raw address is shown in the message.
    const QUrl url(Q(page.Address), QUrl::StrictMode);
    if (!IsWeb(url)) {
        browser_->setPlainText(QStringLiteral("无法打开的网址：") + Q(page.Address));
        return;
    }
    OpenWeb(url);
}

void TUIProductInfoShow::OpenWeb(const QUrl& url) {
    // The web page becomes current before the opener runs, so ShownView reports Web even when no
    // engine is ever made.
    views_->setCurrentWidget(webPage_);
    // With an opener set, no QWebEngineView is created and requested_ is left unchanged.
    if (Opener()) {
        Opener()(url);
        return;
    }
    // Created once per dialog; later addresses reuse the same view and its single loadingChanged
    // connection.
    if (!web_) {
        PrepareWebEngine();
        web_ = new QWebEngineView(webPage_);
        webPage_->layout()->addWidget(web_);
        // The engine's own error page is in the system's language: the clerk
        // reads in the text view why the page did not come.
        connect(web_->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            // Ignores successful loads, failures for any address other than the last one requested
            // (an earlier load), and failures that arrive once the text view is current again.
            if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || info.url() != requested_ ||
                views_->currentWidget() != webPage_)
                return;
            browser_->setPlainText(QStringLiteral("无法打开演出介绍网页：") + requested_.toString());
            views_->setCurrentWidget(browser_);
        });
    }
    // Set before load, so the failure check above compares against this address.
    requested_ = url;
    web_->load(url);
}

void TUIProductInfoShow::done(int result) {
    // Clears read-only on both edits and the text view, and stops any load still running, before
    // QDialog::done closes the dialog.
    for (QLineEdit* edit : {edtName_, edtUrl_}) edit->setReadOnly(false);
    browser_->setReadOnly(false);
    if (web_) web_->stop();
    QDialog::done(result);
}

}  // namespace qor
