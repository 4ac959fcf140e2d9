#pragma once
// The client-access classes of the SQL pipe. Made with the plain constructor
// for a call (or kept by an owner); each call forwards to the process's
// server connection with the whole context text first.

#include <string>
#include <vector>

#include "DataPacket.h"

namespace qor::platform {

class TCADBPipe {
public:
    TCADBPipe() = default;

    // One SELECT; values for its `?` placeholders in order.
    DataPacket GetData(const std::string& context, const std::string& sql, const std::vector<Variant>& params = {});
};

class TCADBPipe2 : public TCADBPipe {
public:
    TCADBPipe2() = default;

    // One INSERT, UPDATE or DELETE: 1 when it ran, any other value a failure.
    int ExecSQL(const std::string& context, const std::string& sql, const std::vector<Variant>& params = {});
};

}  // namespace qor::platform
