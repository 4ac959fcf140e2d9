#pragma once
// Order handling on the embedded server, IOrderHandlerServer: the
// take-tickets core's settlement of an order where its tickets are taken,
// and the cancel of a booking, each in one write transaction.

#include <memory>
#include <string>

#include "OrderHandlerProtocol.h"
#include "ServerSession.h"

namespace qor::platform {

class OrderHandlerService : public IOrderHandlerServer {
public:
    explicit OrderHandlerService(std::shared_ptr<ServerSession> session) : session_(std::move(session)) {}

    int AccountHandledOrder(const std::string& context, const std::string& orderCode,
                            const std::string& creditCompany, const std::string& memberPassword,
                            const DataPacket& payLines) override;
    int CancelHandledOrder(const std::string& context, const std::string& orderCode) override;

private:
    std::shared_ptr<ServerSession> session_;
};

}  // namespace qor::platform
