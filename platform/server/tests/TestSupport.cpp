#include "TestSupport.h"

#include "QORContext.h"

namespace qor::platform::testing {

std::string ContextOf(const std::string& userCode, const std::string& nodeCode) {
    qor::TQORContext context;
    context.SetLoginNodeCode(nodeCode);
    context.SetWorkingNodeCode(nodeCode);
    context.SetLoginUserCode(userCode);
    return context.AsString();
}

}  // namespace qor::platform::testing
