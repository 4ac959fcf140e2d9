#pragma once
// The till's connection to an application server process: the whole contract
// of platform/protocol over gRPC with TLS. The first login opens the till's
// session on the server (later ones add their operators to it, as on the
// embedded connection) and every later call names it; a writing call carries a
// request id, so a retry after a lost answer gets the first answer again and
// never charges or issues twice. Every call has a deadline. A call that meets
// a session the server no longer knows (it was restarted) asks the settings'
// loginAgain, and once that opened a new session is sent once more.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "ServerConnection.h"

namespace qor::platform::remote {

struct RemoteSettings {
    std::string address;             // host:port
    std::string trustedCertificate;  // PEM file: the server's certificate or its CA
    // Plain TCP without TLS, for tests: only to a loopback address and only when allowed.
    bool allowPlainLoopback = false;
    std::chrono::milliseconds callTimeout = std::chrono::seconds(30);
    // How long a call waits for a server that is not connected (at start, or after it was lost).
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(3);
    std::chrono::milliseconds listingTimeout = std::chrono::minutes(5);
    // How often a call that met no server, or no answer in time, is tried again (same request id).
    int retries = 2;
    // Called when a call meets a session the server no longer knows, with the
    // server's text: the till's operator logs in again on `connection`. True
    // when that opened a new session; the call is then sent once more, with
    // its request id. Never called while it runs (a call made meanwhile fails
    // with the text), nor while another call's runs.
    std::function<bool(IServerConnection& connection, const std::string& reason)> loginAgain;
};

// True for 127.0.0.0/8, ::1 and localhost (with or without a port).
bool IsLoopbackAddress(const std::string& address);

// The connection; nothing is reached yet (the login is the first call).
// ServerError when the settings are unusable: no address, no certificate to
// trust, or plain TCP where it is not allowed.
std::shared_ptr<IServerConnection> OpenRemoteServer(const RemoteSettings& settings);

// The text a till shows when the server does not answer.
std::string UnreachableText(const std::string& address);

}  // namespace qor::platform::remote
