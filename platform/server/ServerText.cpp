#include "ServerText.h"

#include "QORContext.h"
#include "QORError.h"
#include "ServerConnection.h"

namespace qor::platform {

ContextOperator ReadContextOperator(const std::string& context) {
    // The 17 lines of a context are short; a huge text is refused before it is
    // split into lines, and never repeated in the answer.
    if (context.size() > kMaxContextBytes)
        throw ServerError("the operator context has " + std::to_string(context.size()) + " bytes, more than " +
                          std::to_string(kMaxContextBytes) + ": refused");
    qor::TQORContext parsed;
    try {
        parsed.SetAsString(context);
    } catch (const qor::Error& e) {
        throw ServerError(e.what());
    }
    return {parsed.LoginNodeCode(), parsed.LoginUserCode()};
}

}  // namespace qor::platform
