/*
 * Keeps the process's one server connection in a function-local static shared pointer guarded by a
 * function-local static mutex, both built on first use. Server, SharedServer, SetServer and
 * HasServer all read or replace that slot only under the lock. OperatorContext turns a logged-in
 * operator's details into a context.
 */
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

TQORContext OperatorContext(const OperatorInfo& op) {
    TQORContext c;
    c.SetLoginNodeCode(op.nodeCode);
    c.SetLoginGroupCode(op.groupCode);
    c.SetLoginUserCode(op.userCode);
    c.SetLoginUserLevel(op.userLevel);
    c.SetLoginOwnerCode(op.ownerCode);
    IQORContextEx& ex = c.ContextEx();
    ex.SetLoginSubOwnerCode(op.subOwnerCode);
    // A list of sub-owner codes wins; otherwise the single code becomes a one-element list; with
    // both empty the list is left unset.
    if (!op.subOwnerCodes.empty())
        ex.SetSubOwnerCodes(op.subOwnerCodes);
    else if (!op.subOwnerCode.empty())
        ex.SetSubOwnerCodes({op.subOwnerCode});
    // A fresh login never works as a delegate, and its working node is its own login node.
    c.SetInDelegateModel(false);
    c.SetWorkingNodeCode(op.nodeCode);
    c.SetWorkingDomainCode(op.domainCode);
    c.SetLoginUserName(op.userName);
    c.SetLoginGroupName(op.groupName);
    c.SetLoginUserId(op.userId);
    return c;
}

// The reference stays valid only as long as the slot still holds this connection.
IServerConnection& Server() { return *SharedServer(); }

std::shared_ptr<IServerConnection> SharedServer() {
    std::lock_guard lock(ConnectionMutex());
    // Throwing inside the guarded block is fine: lock_guard releases the mutex as the exception
    // leaves.
    if (!Connection()) throw ServerError("no connection to the application server");
    return Connection();
}

void SetServer(std::shared_ptr<IServerConnection> connection) {
    std::lock_guard lock(ConnectionMutex());
    // The previous connection is released here unless some caller still holds a SharedServer copy
    // of it.
    Connection() = std::move(connection);
}

bool HasServer() {
    std::lock_guard lock(ConnectionMutex());
    return Connection() != nullptr;
}

}  // namespace qor::platform
