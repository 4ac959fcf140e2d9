#include "ServerText.h"

#include "QORContext.h"
#include "QORError.h"
#include "ServerConnection.h"

namespace qor::platform {

ContextOperator ReadContextOperator(const std::string& context) {
    qor::TQORContext parsed;
    try {
        parsed.SetAsString(context);
    } catch (const qor::Error& e) {
        throw ServerError(e.what());
    }
    return {parsed.LoginNodeCode(), parsed.LoginUserCode()};
}

}  // namespace qor::platform
