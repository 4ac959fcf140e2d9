/*
 * Runs start-up without any widgets of its own. OpenKernelServer picks a remote server or the
 * local database file, and creates a demo database first when the file is missing. RunLogin then
 * drives the login prompt against the opened connection. Each failure is shown in a message box
 * and turned into nullptr or nullopt, so callers only check the result.
 */
#include "KernelStartup.h"

#include <filesystem>

#include "QORDialog.h"

namespace qor::platform {

namespace fs = std::filesystem;

std::shared_ptr<IServerConnection> OpenKernelServer(const TKernelSettings& settings, const TKernelServer& server,
                                                    IDemoPasswordPrompt& prompt, const TLoginAgain& loginAgain) {
    if (!settings.serverAddress.empty()) {
        try {
            // An unset openRemote becomes a ServerError, so it is shown like any other connection
            // failure.
            if (!server.openRemote) throw ServerError("本程序不能连接应用服务器 " + settings.serverAddress);
            return server.openRemote(settings, loginAgain);
        } catch (const std::exception& e) {
            ShowErrorMessage(e.what(), kCaptionError);
            return nullptr;
        }
    }
    const std::string& path = settings.database;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        std::optional<std::string> password = prompt.Ask(path);
        if (!password) return nullptr;
        std::string secrets;
        try {
            const fs::path parent = fs::path(path).parent_path();
            // The demo file's folder is created first, so a fresh data/ directory works.
            if (!parent.empty()) fs::create_directories(parent);
            secrets = server.createDemo(path, *password);
        } catch (const std::exception& e) {
            ShowErrorMessage(e.what(), kCaptionError);
            return nullptr;
        }
        // After creation the code falls through and opens the new file the same way as an existing
        // one.
        ShowPromptMessage("已创建演示数据库：\r\n" + path + "\r\n演示会员卡的密码见：\r\n" + secrets, kCaptionPrompt);
    }
    try {
        // Seconds widen to the milliseconds that open expects: 10 becomes 10000 ms.
        return server.open(path, std::chrono::seconds(settings.statementTimeLimitSeconds));
    } catch (const std::exception& e) {
        ShowErrorMessage(e.what(), kCaptionError);
        return nullptr;
    }
}

std::optional<OperatorInfo> RunLogin(ILoginPrompt& prompt, IServerConnection& server, bool* failed) {
    bool ignored = false;
    // Callers that pass no pointer write into a local, so the body needs no null checks.
    bool& failure = failed ? *failed : ignored;
    failure = false;
    std::string lastUserCode;
    std::string message;
    for (int attempt = 1; attempt <= kMaxLoginAttempts; ++attempt) {
        std::optional<TLoginCredentials> entered = prompt.Ask(lastUserCode, message);
        if (!entered) return std::nullopt;
        lastUserCode = entered->userCode;
        std::optional<OperatorInfo> op;
        try {
            op = server.Login(entered->userCode, entered->password);
        } catch (const ServerUnreachable& e) {
            // Nothing was tried: the window stays, and the attempt does not count.
            ShowErrorMessage(e.what(), kCaptionError);
            message = e.what();
            // This undoes the loop's increment, so the same attempt number is asked again.
            --attempt;
            continue;
        } catch (const std::exception& e) {
            ShowErrorMessage(e.what(), kCaptionError);
            failure = true;
            return std::nullopt;
        }
        if (op) return op;
        if (attempt < kMaxLoginAttempts) {
            ShowWarningMessage(kLoginFailedMessage, kCaptionWarning);
            // After attempt 1 this reports one failure and two tries left; attempt 3 skips it and
            // ends the loop.
            message = "第" + std::to_string(attempt) + "次登录失败，还可尝试" +
                      std::to_string(kMaxLoginAttempts - attempt) + "次。";
        } else {
            ShowErrorMessage(kLoginRefusedMessage, kCaptionError);
            failure = true;
        }
    }
    return std::nullopt;
}

bool RunLoginAgain(ILoginPrompt& prompt, IServerConnection& server, const std::string& userCode,
                   const std::string& reason) {
    std::optional<TLoginCredentials> entered = prompt.Ask(userCode, reason);
    if (!entered) return false;
    // The code sent is the fixed one passed in, not what the dialog returned.
    if (server.Login(userCode, entered->password)) return true;
    ShowWarningMessage(kLoginFailedMessage, kCaptionWarning);
    return false;
}

}  // namespace qor::platform
