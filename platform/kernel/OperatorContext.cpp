#include "OperatorContext.h"

#ifndef QOR_CLIENT_VERSION
#define QOR_CLIENT_VERSION "0"
#endif

namespace qor::platform {

std::string ClientVersion() { return QOR_CLIENT_VERSION; }

TQORContext BuildOperatorContext(const OperatorInfo& op, const TKernelSettings& settings) {
    TQORContext c;
    c.SetLoginNodeCode(op.nodeCode);
    c.SetLoginGroupCode(op.groupCode);
    c.SetLoginUserCode(op.userCode);
    c.SetLoginUserLevel(op.userLevel);
    c.SetLoginOwnerCode(op.ownerCode);
    IQORContextEx& ex = c.ContextEx();
    ex.SetLoginSubOwnerCode(op.subOwnerCode);
    if (!op.subOwnerCodes.empty())
        ex.SetSubOwnerCodes(op.subOwnerCodes);
    else if (!op.subOwnerCode.empty())
        ex.SetSubOwnerCodes({op.subOwnerCode});
    c.SetInDelegateModel(false);
    c.SetWorkingNodeCode(op.nodeCode);
    c.SetWorkingDomainCode(settings.workingDomain.empty() ? op.domainCode : settings.workingDomain);
    c.SetTerminalCode(settings.terminalCode);
    c.SetTerminalIdentify(settings.terminalIdentify);
    c.SetLoginUserName(op.userName);
    c.SetLoginGroupName(op.groupName);
    c.SetLoginUserId(op.userId);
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
