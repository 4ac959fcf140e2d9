/*
 * Adapts the Tswpcard dialog to ICardSwipeDialog: each setter reaches one control of the dialog,
 * and the results are read back from the dialog's public fields. The adapter makes a dialog and
 * stores it in the global swpcard only when swpcard is empty; otherwise it drives the dialog
 * already held there. On destruction it deletes the dialog it drove and empties swpcard if that
 * was the held one.
 */
#include "UICardSwipeDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "swipecard.h"

namespace qor {

namespace {

class TCardSwipeDialog final : public ICardSwipeDialog {
public:
    TCardSwipeDialog() {
        if (!swpcard) swpcard = new Tswpcard();
        dialog_ = swpcard;
    }
    ~TCardSwipeDialog() override {
        delete dialog_;
        // The check after delete only compares addresses; emptying swpcard lets the next card step
        // make a new dialog.
        if (swpcard == dialog_) swpcard = nullptr;
    }
    TCardSwipeDialog(const TCardSwipeDialog&) = delete;
    TCardSwipeDialog& operator=(const TCardSwipeDialog&) = delete;

    void SetCaption(const std::string& caption) override {
        dialog_->setWindowTitle(QString::fromStdString(caption));
    }
    void SetWidth(int width) override { dialog_->setFixedWidth(width); }
    void SetReadButtonVisible(bool visible) override { dialog_->Button3->setVisible(visible); }
    void SetCardNoText(const std::string& text) override { dialog_->Edit2->setText(QString::fromStdString(text)); }
    void SetCardNoVisible(bool visible) override { dialog_->Edit2->setVisible(visible); }
    void SetCardLabelVisible(bool visible) override { dialog_->Label1->setVisible(visible); }
    // The dialog's layout places the rows; a hidden card row lets the password row move up by itself.
    void SetPasswordLabelTop(int top) override { dialog_->Label2->move(dialog_->Label2->x(), top); }
    void SetPasswordTop(int top) override { dialog_->Edit1->move(dialog_->Edit1->x(), top); }
    int ShowModal() override { return dialog_->exec(); }
    std::string CardNo() const override { return dialog_->CardNo; }
    std::string PassWordMD5() const override { return dialog_->PassWordMD5; }

private:
    Tswpcard* dialog_ = nullptr;
};

}  // namespace

std::unique_ptr<ICardSwipeDialog> MakeCardSwipeDialog() { return std::make_unique<TCardSwipeDialog>(); }

}  // namespace qor
