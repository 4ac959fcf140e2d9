#pragma once
// The collection dialogs as the process's online payment component. Loading
// this library installs them; InstallQtThirdPay does it again, for a program
// that replaced them meanwhile.

#include "ThirdPay.h"

namespace qor::platform {

class QtThirdPay final : public IThirdPay {
public:
    bool ExcuteWXPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                     TReturnInfoRec& returnInfo) override;
    bool ExcuteAliPay(const TQORContext& context, const std::string& orderCode, Currency amount,
                      std::string& returnText) override;
};

void InstallQtThirdPay();

}  // namespace qor::platform
