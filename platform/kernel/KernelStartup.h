#pragma once
// The kernel's start-up decisions without a screen: opening the server
// (making the demo database when the file is missing) and the login attempts.
// The forms part supplies the prompts.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "KernelSettings.h"
#include "ServerConnection.h"

namespace qor::platform {

// What a remote connection asks when the server lost the till's session (it
// was restarted): the operator logs in again on `connection`; true once a new
// session is open. The kernel hands its own to openRemote.
using TLoginAgain = std::function<bool(IServerConnection& connection, const std::string& reason)>;

// How the kernel reaches the server. The kernel makes none: whoever composes
// the program hands it one before Initialize (the program hands it the
// embedded server), and tests put their own in place.
struct TKernelServer {
    // Opens an existing database file; `statementTimeLimit`, the settings'
    // limit of one SQL-pipe statement. ServerError when the file is not one
    // the program can use.
    std::function<std::shared_ptr<IServerConnection>(const std::string& path,
                                                     std::chrono::milliseconds statementTimeLimit)>
        open;
    // Makes a new demo database (schema and demo operators with that password);
    // answers the owner-only file that tells the demo cards' PINs.
    std::function<std::string(const std::string& path, const std::string& password)> createDemo;
    // Reaches a server process at the settings' address (no call made yet);
    // used instead of the two above when the settings name one. The
    // connection calls `loginAgain` when the server lost the till's session.
    std::function<std::shared_ptr<IServerConnection>(const TKernelSettings& settings, const TLoginAgain& loginAgain)>
        openRemote;
};

class IDemoPasswordPrompt {
public:
    virtual ~IDemoPasswordPrompt() = default;
    // The password for the demo operators, entered twice; nothing on Cancel.
    virtual std::optional<std::string> Ask(const std::string& databasePath) = 0;
};

// The connection to the settings' database, or nullptr when the operator
// cancelled or the database could not be made or opened (the server's message
// has been shown with ShowErrorMessage).
std::shared_ptr<IServerConnection> OpenKernelServer(const TKernelSettings& settings, const TKernelServer& server,
                                                    IDemoPasswordPrompt& prompt, const TLoginAgain& loginAgain = {});

struct TLoginCredentials {
    std::string userCode;
    std::string password;
};

class ILoginPrompt {
public:
    virtual ~ILoginPrompt() = default;
    // Asks for user code and password; lastUserCode fills the code again after a
    // failure and message is shown above the fields (empty at first). Nothing on Cancel.
    virtual std::optional<TLoginCredentials> Ask(const std::string& lastUserCode, const std::string& message) = 0;
};

inline constexpr int kMaxLoginAttempts = 3;
inline constexpr const char* kLoginFailedMessage = "用户编号或密码错误，请重新输入！";
inline constexpr const char* kLoginRefusedMessage = "用户编号或密码错误已达3次，系统将退出！";

// Up to three attempts. A refused login shows kLoginFailedMessage and asks
// again; the third refusal shows kLoginRefusedMessage and answers nothing, as
// does Cancel or a server error (shown with ShowErrorMessage); a server that
// cannot be reached is shown and asked again, the attempt not counted. `failed`, when
// given, tells the two ends apart: true after the third refusal or a server
// error, false after Cancel.
std::optional<OperatorInfo> RunLogin(ILoginPrompt& prompt, IServerConnection& server, bool* failed = nullptr);

// The server lost the till's session while the operator's screens are open:
// that operator logs in again (the prompt keeps `userCode` fixed, since the
// screens hold that operator's context; `reason` is shown above the fields).
// True once the server took the password; false on Cancel, or after a
// refusal (kLoginFailedMessage shown). A server error is thrown as it came.
bool RunLoginAgain(ILoginPrompt& prompt, IServerConnection& server, const std::string& userCode,
                   const std::string& reason);

}  // namespace qor::platform
