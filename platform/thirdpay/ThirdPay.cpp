/*
 * Routes the sale screens' collection calls to whichever IThirdPay is installed, through a
 * ProcessSeam. Until one is installed, the fallback NoThirdPay shows an error box, fills in an
 * unpaid record or text and answers false. SetThirdPay replaces the installed implementation.
 * ScopedThirdPay swaps one in and, on destruction, restores the previous one, which may be nullptr
 * meaning the fallback.
 */
#include "ThirdPay.h"

#include "ProcessSeam.h"
#include "QORDialog.h"

namespace qor::platform {

namespace {

// A program without the payment dialogs cannot collect: say so, collect nothing.
class NoThirdPay final : public IThirdPay {
public:
    bool ExcuteWXPay(const TQORContext&, const std::string& orderCode, Currency amount,
                     TReturnInfoRec& returnInfo) override {
        ShowErrorMessage(kNoThirdPayText, kCaptionError);
        // The WeChat record carries order, amount and reason, with no trade number or pay time, so
        // it reads as nothing paid.
        returnInfo = UnpaidReturnInfo(orderCode, amount, kNoThirdPayText);
        return false;
    }
    bool ExcuteAliPay(const TQORContext&, const std::string&, Currency, std::string& returnText) override {
        ShowErrorMessage(kNoThirdPayText, kCaptionError);
        returnText = kNoThirdPayText;
        return false;
    }
};

ProcessSeam<IThirdPay>& Seam() {
    static ProcessSeam<IThirdPay> seam(std::make_shared<NoThirdPay>());
    return seam;
}

}  // namespace

// TradeNo and PayTime stay empty, which marks the record as unpaid.
TReturnInfoRec UnpaidReturnInfo(const std::string& orderCode, Currency amount, const std::string& reason) {
    TReturnInfoRec info;
    info.OrderCode = orderCode;
    info.Amount = amount;
    info.ReturnMsg = reason;
    return info;
}

// Passing nullptr makes ThirdPay answer the fallback again.
void SetThirdPay(std::shared_ptr<IThirdPay> thirdPay) { Seam().Exchange(std::move(thirdPay)); }

std::shared_ptr<IThirdPay> ThirdPay() { return Seam().Get(); }

ScopedThirdPay::ScopedThirdPay(std::shared_ptr<IThirdPay> thirdPay) : previous_(Seam().Exchange(std::move(thirdPay))) {}

// Exchange hands back what the constructor displaced, so nested scopes unwind in reverse order.
ScopedThirdPay::~ScopedThirdPay() { Seam().Exchange(std::move(previous_)); }

// The call holds its own reference: an implementation replaced while its dialog is open lives on.
bool ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                 TReturnInfoRec& returnInfo) {
    return ThirdPay()->ExcuteWXPay(context, orderCode, amount, returnInfo);
}

bool ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                  std::string& returnText) {
    return ThirdPay()->ExcuteAliPay(context, orderCode, amount, returnText);
}

}  // namespace qor::platform
