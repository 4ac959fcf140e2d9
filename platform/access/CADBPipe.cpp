/*
 * Both pipe classes forward each call unchanged to the process's shared server connection and keep
 * no state, so a new one per call costs nothing.
 */
#include "CADBPipe.h"

#include "ServerConnection.h"

namespace qor::platform {

DataPacket TCADBPipe::GetData(const std::string& context, const std::string& sql, const std::vector<Variant>& params) {
    return SharedServer()->GetData(context, sql, params);
}

int TCADBPipe2::ExecSQL(const std::string& context, const std::string& sql, const std::vector<Variant>& params) {
    return SharedServer()->ExecSQL(context, sql, params);
}

}  // namespace qor::platform
