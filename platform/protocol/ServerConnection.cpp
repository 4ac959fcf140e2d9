#include "ServerConnection.h"

#include <mutex>

namespace qor::platform {

namespace {

std::mutex& ConnectionMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<IServerConnection>& Connection() {
    static std::shared_ptr<IServerConnection> connection;
    return connection;
}

}  // namespace

IServerConnection& Server() { return *SharedServer(); }

std::shared_ptr<IServerConnection> SharedServer() {
    std::lock_guard lock(ConnectionMutex());
    if (!Connection()) throw ServerError("no connection to the application server");
    return Connection();
}

void SetServer(std::shared_ptr<IServerConnection> connection) {
    std::lock_guard lock(ConnectionMutex());
    Connection() = std::move(connection);
}

bool HasServer() {
    std::lock_guard lock(ConnectionMutex());
    return Connection() != nullptr;
}

}  // namespace qor::platform
