/*
 * Turns a logged-in operator and the settings into the fields of the operator context. It also
 * formats the window title and the status line from that context.
 */
#include "OperatorContext.h"

#ifndef QOR_CLIENT_VERSION
// A build that does not define the version reports "0".
#define QOR_CLIENT_VERSION "0"
#endif

namespace qor::platform {

std::string ClientVersion() { return QOR_CLIENT_VERSION; }

TQORContext BuildOperatorContext(const OperatorInfo& op, const TKernelSettings& settings) {
    TQORContext c = OperatorContext(op);
    // When unset, the domain is left as OperatorContext gave it.
    if (!settings.workingDomain.empty()) c.SetWorkingDomainCode(settings.workingDomain);
    c.SetTerminalCode(settings.terminalCode);
    c.SetTerminalIdentify(settings.terminalIdentify);
    c.SetLoginTerminal(settings.terminalNumber);
    c.SetVersion(ClientVersion());
    return c;
}

std::string MainWindowTitle(const TQORContext& context) {
    return std::string(kClientTitle) + " - " + context.LoginUserName() + " [" + context.LoginGroupName() + "]";
}

std::string OperatorStatusText(const TQORContext& context) {
    return "操作员：" + context.LoginUserName() + "（" + context.LoginUserCode() + "）    部门：" +
           context.LoginGroupName() + "    终端：" + context.TerminalCode() + "    版本：" + context.Version();
}

}  // namespace qor::platform
