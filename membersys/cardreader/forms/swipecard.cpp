/*
 * The card-swipe dialog itself: it builds the controls and layout, reads a card through
 * ReadMemberCard when a read button is clicked, lets only digits into the password box and hashes
 * the trimmed password on OK. OK and Cancel close the dialog held in the global swpcard when one
 * is held, which may differ from the dialog that was clicked. Escape is ignored, and closing the
 * window counts as Cancel. The results stay in the public fields for the caller to read after the
 * modal run.
 */
#include "swipecard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "Digest.h"
#include "StringUtils.h"
#include "SwipeCardRead.h"

namespace qor {

Tswpcard* swpcard = nullptr;

namespace {

constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;

// OK and Cancel close the dialog the caller keeps in swpcard.
Tswpcard& Held(Tswpcard& self) { return swpcard ? *swpcard : self; }

}  // namespace

Tswpcard::Tswpcard(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("请刷卡"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("卡号："), this);
    Label2 = new QLabel(QStringLiteral("密码："), this);
    Edit1 = new QLineEdit(this);
    Edit1->setEchoMode(QLineEdit::Password);  // also keeps input methods away
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));  // '*'
    Edit2 = new QLineEdit(this);
    Edit2->setReadOnly(true);
    // ClickFocus keeps the read-only card box out of the tab chain, so Tab moves only between the
    // password box and the buttons.
    Edit2->setFocusPolicy(Qt::ClickFocus);
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button3 = new QPushButton(QStringLiteral("读卡"), this);
    Button4 = new QPushButton(QStringLiteral("read"), this);
    // Button4 stays hidden; its click reads a card without showing the number or moving the focus.
    Button4->setVisible(false);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit2, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Edit1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // With SetFixedSize the dialog takes its layout's size hint and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Edit2->setMinimumWidth(200);

    setTabOrder(Edit1, Button3);
    setTabOrder(Button3, Button1);
    setTabOrder(Button1, Button2);

    connect(Button1, &QPushButton::clicked, this, &Tswpcard::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tswpcard::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &Tswpcard::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &Tswpcard::Button4Click);
    Edit1->installEventFilter(this);
}

Tswpcard::~Tswpcard() { FormDestroy(); }

void Tswpcard::Button1Click() {
    const QString password = Edit1->text();
    // An empty box gives an empty PassWordMD5 rather than the hash of nothing; otherwise blanks
    // around the password are trimmed first, so " 123456 " and "123456" give the same hash.
    PassWordMD5 = password.isEmpty() ? std::string() : Md5Hex(Trim(password.toStdString()));
    Held(*this).done(mrOk);
}

void Tswpcard::Button2Click() { Held(*this).done(mrCancel); }

void Tswpcard::Button3Click() { ReadCard(true); }

void Tswpcard::Button4Click() { ReadCard(false); }

void Tswpcard::ReadCard(bool show) {
    const TCardReadResult read = ReadMemberCard();
    if (!read.readerOpened) return;
    // Once the reader has opened, CardNo is cleared, so a read that fails later leaves no number
    // from an earlier card; if the reader never opened, the old number stays.
    CardNo.clear();
    if (read.cardPresent) {
        SerialText = read.serialText;
        CardSerial = SerialText;
    }
    if (!read.numberRead) return;
    CardNo = read.cardNo;
    if (show) {
        Edit2->setText(QString::fromStdString(CardNo));
        Edit1->setFocus();
    }
}

void Tswpcard::Edit1KeyPress(QChar& key) {
    const char16_t c = key.unicode();
    // Any other character is turned into the null character, which eventFilter takes as a
    // discarded key.
    if (!((c >= u'0' && c <= u'9') || c == kBackspace || c == kEnter)) key = QChar(0);
    if (c == kEnter) Button1Click();
}

void Tswpcard::FormDestroy() {
    Edit1->clear();
    Edit2->clear();
}

bool Tswpcard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Keys without a character (arrows, Delete, Home) and focus moves are no key presses here.
        if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab || keyEvent->text().isEmpty())
            return QDialog::eventFilter(watched, event);
        // Only the first character of the event's text is checked.
        QChar key = keyEvent->text().at(0);
        const bool enter = key.unicode() == kEnter;
        Edit1KeyPress(key);
        // Enter is handled: the default button must not answer it a second time.
        return enter || key.isNull();
    }
    return QDialog::eventFilter(watched, event);
}

void Tswpcard::keyPressEvent(QKeyEvent* event) {
    // No button of the dialog answers Escape.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tswpcard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, also when a caller gave it a parent window.
    if (!testAttribute(Qt::WA_Moved)) {
        // Qt sets WA_Moved once the dialog has been placed, so a position set by the caller or by
        // an earlier show is kept.
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
}

// Closing the window is Cancel.
void Tswpcard::reject() { done(mrCancel); }

}  // namespace qor
