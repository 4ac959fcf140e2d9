#pragma once
// The kernel's settings file beside the program, "QORKernel.ini":
//   [Server]   Database  the server's database file; relative to the program's
//                        folder; default data/qor.db
//              StatementTimeLimit  seconds a statement sent through the SQL
//                        pipe may run before the server stops it; default 10
//   [Terminal] Code, Number, Identify, Domain  what the context says of this desk

#include <string>

namespace qor::platform {

inline constexpr const char* kKernelSettingsFile = "QORKernel.ini";

struct TKernelSettings {
    std::string database;          // absolute or as given when absolute in the file
    int statementTimeLimitSeconds = 10;
    std::string terminalCode;      // default: the host name
    int terminalNumber = 1;
    std::string terminalIdentify;  // default: the machine id, else the host name
    std::string workingDomain;     // empty: the login node's domain
    // [Server] Address=host:port makes the program a till of a server process
    // (TrustedCertificate: its certificate or CA); empty: the embedded server.
    std::string serverAddress;
    std::string trustedCertificate;  // absolute, or as given relative to the program's folder
    bool allowPlainLoopback = false;  // tests only: no TLS to a loopback address
    int callTimeoutSeconds = 30;
};

// Reads programDir + "/QORKernel.ini"; a missing file or key gives the default.
TKernelSettings LoadKernelSettings(const std::string& programDir);

std::string DefaultDatabasePath(const std::string& programDir);
// The host name, "localhost" when it cannot be read.
std::string HostName();
// /etc/machine-id (one line), or the host name.
std::string MachineIdentity();

}  // namespace qor::platform
