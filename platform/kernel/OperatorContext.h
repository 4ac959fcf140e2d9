#pragma once
// The operator's context as the kernel builds it after a login.

#include <string>

#include "KernelSettings.h"
#include "QORContext.h"
#include "ServerConnection.h"

namespace qor::platform {

// The client's version text, line 16 of the context.
std::string ClientVersion();

// Every line filled: login node, group, user, level, owner, sub-owner and its
// list (the sub-owner alone when the server gives no list), not a delegate,
// working node = login node, the working domain (the login node when none is
// set), the terminal of the settings, user and group names, user id.
TQORContext BuildOperatorContext(const OperatorInfo& op, const TKernelSettings& settings);

// "QOR 票务客户端 - 张三 [第一售票点]"
std::string MainWindowTitle(const TQORContext& context);
// The status line of the main window: operator, group, terminal, version.
std::string OperatorStatusText(const TQORContext& context);

inline constexpr const char* kClientTitle = "QOR 票务客户端";

}  // namespace qor::platform
