#pragma once
// The card-swipe dialog as the member steps of the sale dialog and of order
// handling drive it: the few controls it rearranges for its three ways of
// asking, the modal run and what the member typed or swiped. The member
// system's form library wraps the real dialog; tests put their own.

#include <functional>
#include <memory>
#include <string>

namespace qor {

inline constexpr int kCardDialogOk = 1;
inline constexpr int kCardDialogCancel = 2;

class ICardSwipeDialog {
public:
    virtual ~ICardSwipeDialog() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetWidth(int width) = 0;
    // "读卡" (Button3).
    virtual void SetReadButtonVisible(bool visible) = 0;
    // The card-number box (Edit2) and its label "卡号：" (Label1).
    virtual void SetCardNoText(const std::string& text) = 0;
    virtual void SetCardNoVisible(bool visible) = 0;
    virtual void SetCardLabelVisible(bool visible) = 0;
    // Tops of the label "密码：" (Label2) and the password box (Edit1).
    virtual void SetPasswordLabelTop(int top) = 0;
    virtual void SetPasswordTop(int top) = 0;
    // 1 OK, 2 cancelled.
    virtual int ShowModal() = 0;
    // The card read and the password typed (32 lower-case hex digits, "" for none).
    virtual std::string CardNo() const = 0;
    virtual std::string PassWordMD5() const = 0;
};

// Makes the dialog for one card step; the step frees it before it returns.
using CardSwipeDialogFactory = std::function<std::unique_ptr<ICardSwipeDialog>()>;

// The three ways a member step asks: the password of a one-card member whose
// card was already read, a swipe of a one-card member's card, or the
// password alone for any other member.
enum class TCardAsk { PasswordOfReadCard, SwipeCard, PasswordOnly };

inline TCardAsk CardAskFor(bool isOneCard, const std::string& readCardNo, const std::string& memberCardNo) {
    if (!isOneCard) return TCardAsk::PasswordOnly;
    return !readCardNo.empty() && readCardNo == memberCardNo ? TCardAsk::PasswordOfReadCard : TCardAsk::SwipeCard;
}

// Arranges the dialog for `ask`; `readCardNo` is shown for a card already read.
inline void PrepareCardSwipeDialog(ICardSwipeDialog& dialog, TCardAsk ask, const std::string& readCardNo) {
    switch (ask) {
        case TCardAsk::PasswordOfReadCard:
            dialog.SetCaption("请输入密码");
            dialog.SetWidth(265);
            dialog.SetReadButtonVisible(false);
            dialog.SetCardNoText(readCardNo);
            break;
        case TCardAsk::SwipeCard:
            dialog.SetCaption("请刷卡");
            dialog.SetCardNoText("");
            break;
        case TCardAsk::PasswordOnly:
            dialog.SetCaption("请输入密码");
            dialog.SetCardLabelVisible(false);
            dialog.SetPasswordLabelTop(26);
            dialog.SetCardNoVisible(false);
            dialog.SetPasswordTop(23);
            dialog.SetReadButtonVisible(false);
            break;
    }
}

}  // namespace qor
