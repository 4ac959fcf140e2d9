// The racer programs' remote build: a contender is a till of the server process.

#include "RemoteConnection.h"
#include "SeatLockRacer.h"

namespace qor::platform::testing {
namespace {

const bool installed = [] {
    connectRemoteContender = [](const std::string& address, const std::string& certificate) {
        remote::RemoteSettings settings;
        settings.address = address;
        settings.trustedCertificate = certificate;
        return remote::OpenRemoteServer(settings);
    };
    return true;
}();

}  // namespace
}  // namespace qor::platform::testing
