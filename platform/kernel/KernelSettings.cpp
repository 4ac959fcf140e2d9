/*
 * Reads the kernel's ini file into TKernelSettings. Relative paths are resolved against the
 * program folder, and the terminal's code and identity come from the host when the file leaves
 * them blank.
 */
#include "KernelSettings.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "IniFile.h"
#include "StringUtils.h"

namespace qor::platform {

namespace fs = std::filesystem;

std::string DefaultDatabasePath(const std::string& programDir) {
    return (fs::path(programDir) / "data" / "qor.db").string();
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the zeroed buffer keeps a terminating zero even when the name is
    // truncated.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

std::string MachineIdentity() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    // Only the first line is read, then trimmed; an empty or unreadable file falls back to the
    // host name.
    if (in && std::getline(in, id)) {
        id = Trim(id);
        if (!id.empty()) return id;
    }
    return HostName();
}

TKernelSettings LoadKernelSettings(const std::string& programDir) {
    TIniFile ini((fs::path(programDir) / kKernelSettingsFile).string());
    TKernelSettings s;

    const std::string db = Trim(ini.ReadString("Server", "Database", ""));
    if (db.empty())
        s.database = DefaultDatabasePath(programDir);
    else if (fs::path(db).is_absolute())
        s.database = db;
    else
        s.database = (fs::path(programDir) / db).lexically_normal().string();

    s.serverAddress = Trim(ini.ReadString("Server", "Address", ""));
    const std::string cert = Trim(ini.ReadString("Server", "TrustedCertificate", ""));
    if (!cert.empty())
        s.trustedCertificate =
            fs::path(cert).is_absolute() ? cert : (fs::path(programDir) / cert).lexically_normal().string();
    s.allowPlainLoopback = ini.ReadBool("Server", "AllowPlainLoopback", false);
    const int callTimeout = ini.ReadInteger("Server", "CallTimeout", s.callTimeoutSeconds);
    // Zero or negative values keep the default of 30 seconds, and the statement limit below
    // likewise keeps 10.
    if (callTimeout > 0) s.callTimeoutSeconds = callTimeout;

    const int limit = ini.ReadInteger("Server", "StatementTimeLimit", s.statementTimeLimitSeconds);
    if (limit > 0) s.statementTimeLimitSeconds = limit;

    s.terminalCode = Trim(ini.ReadString("Terminal", "Code", ""));
    if (s.terminalCode.empty()) s.terminalCode = HostName();
    // The number is taken as read, with no range check.
    s.terminalNumber = ini.ReadInteger("Terminal", "Number", 1);
    s.terminalIdentify = Trim(ini.ReadString("Terminal", "Identify", ""));
    if (s.terminalIdentify.empty()) s.terminalIdentify = MachineIdentity();
    s.workingDomain = Trim(ini.ReadString("Terminal", "Domain", ""));
    return s;
}

}  // namespace qor::platform
