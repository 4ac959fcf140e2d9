// The racer programs' remote build: a contender is a till of the server process.

#include "RemoteConnection.h"
#include "SeatLockRacer.h"

#if defined(__SANITIZE_ADDRESS__)
// A contender ends without the leak check. Many run at once, each with the
// RPC library's threads still going at exit, where the check can wait for
// ever on a thread that is ending; what they run is checked in the tests'
// own processes.
extern "C" __attribute__((no_sanitize_address, no_sanitize_undefined)) const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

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
