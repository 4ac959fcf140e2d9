#pragma once
// Unit swipecard: the card-swipe dialog. Reads a member card on the desk
// reader and lets the member type the card password; the caller compares
// CardNo and PassWordMD5 with the member it found.

#include <QDialog>
#include <string>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace qor {

inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class Tswpcard : public QDialog {
    Q_OBJECT
public:
    explicit Tswpcard(QWidget* parent = nullptr);
    ~Tswpcard() override;

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;  // password
    QLineEdit* Edit2;  // card number
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;

    std::string CardSerial;
    std::string SerialText;
    std::string CardNo;
    std::string PassWordMD5;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    // Digits, Backspace and Enter pass; Enter also means OK. A discarded key becomes 0.
    void Edit1KeyPress(QChar& key);
    void FormDestroy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void ReadCard(bool show);
};

// The dialog a caller made and shows; empty otherwise.
extern Tswpcard* swpcard;

}  // namespace qor
