// QORAppServer: the application server as a process of its own. It owns the
// database file, runs the sweeps and every rule of the server, and serves the
// server's contract to the tills over TLS. Settings come from the command
// line, else from QORAppServer.ini beside the program; logs go to standard
// error with the journal's priority prefixes.

#include <grpcpp/grpcpp.h>
#include <signal.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "AppServer.h"
#include "FilePayProvider.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "RemoteConnection.h"
#include "RemoteService.h"
#include "SelfSignedCertificate.h"
#include "WireCodec.h"

namespace {

using namespace qor::platform;
using namespace qor::platform::remote;

// Printed after every UsageError's message, and alone for --help; the process then ends with 2.
constexpr const char* kUsage =
    "usage:\n"
    "  QORAppServer --db FILE --listen ADDRESS --cert FILE --key FILE\n"
    "      [--plain-loopback] [--statement-limit SECONDS] [--session-idle MINUTES] [--trades FILE]\n"
    "  QORAppServer --make-cert CERT KEY [--name HOST]...\n"
    "Without an option its value comes from QORAppServer.ini beside the program ([Server] Database,\n"
    "Listen, Certificate, Key, AllowPlainLoopback, StatementTimeLimit, SessionIdleMinutes, Trades).\n"
    "--plain-loopback serves without TLS, only on a loopback address (for tests).\n"
    "--trades names the simulated payment provider's file the tills collect into (else beside the program).\n";

// Kept apart from other failures so that main shows the usage and returns 2, while any other
// exception returns 1; an empty text (from --help) prints no message line.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Values are keyed by the option as typed, such as "--db", and a repeated option overwrites the
// earlier one. makeCert takes the certificate path, then the key path; only the first two are
// used.
struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> names;
    std::vector<std::string> makeCert;
    bool plainLoopback = false;
};

// Each option with a value takes the next argument through the lambda, which moves i past it; an
// option at the end with nothing after it throws UsageError. Example: "--db a.db --listen :0"
// gives values {"--db": "a.db", "--listen": ":0"}.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--plain-loopback") {
            o.plainLoopback = true;
        } else if (arg == "--make-cert") {
            o.makeCert.push_back(value());
            o.makeCert.push_back(value());
        } else if (arg == "--name") {
            o.names.push_back(value());
        } else if (arg == "--db" || arg == "--listen" || arg == "--cert" || arg == "--key" ||
                   arg == "--statement-limit" || arg == "--session-idle" || arg == "--trades") {
            o.values[arg] = value();
        } else if (arg == "--help" || arg == "-h") {
            throw UsageError("");
        } else {
            throw UsageError("unknown argument " + arg);
        }
    }
    return o;
}

// Read in binary, so the PEM bytes reach gRPC as they are in the file.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A path of the INI relative to the program's folder.
std::string BesideIfRelative(const std::string& path) {
    // An empty value stays empty, so a setting left unset is still seen as unset.
    return path.empty() || path.front() == '/' ? path : qor::BesideProgram(path);
}

// Shared by the signal wait in Serve and the idle thread; stopping is only set under the mutex, so
// the idle thread's wait cannot miss it.
std::mutex stopMutex;
std::condition_variable stopWake;
bool stopping = false;

// A command-line option wins over its INI key, and only paths taken from the INI are placed beside
// the program. A non-numeric limit makes std::stoi throw, and main then exits with 1.
int Serve(const Options& o) {
    const qor::TIniFile ini(qor::BesideProgram("QORAppServer.ini"));
    auto setting = [&](const std::string& option, const std::string& key, bool path) {
        auto it = o.values.find(option);
        if (it != o.values.end()) return it->second;
        const std::string v = ini.ReadString("Server", key, "");
        return path ? BesideIfRelative(v) : v;
    };
    ServiceSettings settings;
    settings.databaseFile = setting("--db", "Database", true);
    const std::string listen = setting("--listen", "Listen", false);
    const std::string certFile = setting("--cert", "Certificate", true);
    const std::string keyFile = setting("--key", "Key", true);
    const bool plain = o.plainLoopback || ini.ReadBool("Server", "AllowPlainLoopback", false);
    if (const std::string v = setting("--statement-limit", "StatementTimeLimit", false); !v.empty())
        settings.statementTimeLimit = std::chrono::seconds(std::stoi(v));
    if (const std::string v = setting("--session-idle", "SessionIdleMinutes", false); !v.empty())
        settings.sessionIdle = std::chrono::minutes(std::stoi(v));
    // Settlements paid online ask the provider the tills collected with.
    std::optional<ScopedPayProvider> provider;
    // The provider is held until Serve returns, after the server has shut down.
    if (const std::string trades = setting("--trades", "Trades", true); !trades.empty())
        provider.emplace(std::make_shared<FilePayProvider>(trades));
    if (settings.databaseFile.empty()) throw UsageError("no database file (--db)");
    if (listen.empty()) throw UsageError("no address to listen on (--listen)");

    std::shared_ptr<grpc::ServerCredentials> credentials;
    if (certFile.empty() && keyFile.empty()) {
        if (!plain || !IsLoopbackAddress(listen))
            throw UsageError("TLS needs --cert and --key; plain TCP only on a loopback address with --plain-loopback");
        credentials = grpc::InsecureServerCredentials();
    } else {
        if (certFile.empty() || keyFile.empty()) throw UsageError("--cert and --key go together");
        grpc::SslServerCredentialsOptions tls;
        // The pair is private key first, then certificate chain.
        tls.pem_key_cert_pairs.push_back({ReadText(keyFile), ReadText(certFile)});
        credentials = grpc::SslServerCredentials(tls);
    }

    // The file is the server's alone: it is opened here first (schema brought
    // up to date), kept owner-only, and swept by this process.
    auto admin = AppServer::Open(settings.databaseFile);
    ::chmod(settings.databaseFile.c_str(), 0600);
    // The sweeps run on the admin handle, before any till can connect.
    admin->StartHoldSweepTimer(std::chrono::seconds(kHoldSweepTimerSeconds));

    // Called once, before the first packet is decoded.
    KeepHeapForPackets();
    RemoteService service(settings);
    grpc::ServerBuilder builder;
    int port = 0;
    // port stays 0 when the bind fails; with ":0" it receives the port the system chose.
    builder.AddListeningPort(listen, credentials, &port);
    builder.RegisterService(&service);
    // Requests are capped at 64 MiB, while answers have no cap (-1) because listings are sent in
    // parts.
    builder.SetMaxReceiveMessageSize(64 * 1024 * 1024);
    builder.SetMaxSendMessageSize(-1);
    // A large HTTP/2 window lets streamed parts flow without waiting. Pings are accepted even
    // without calls, no more often than every 10 s, and a strike limit of 0 means a till's pings
    // never close the connection.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, 16 * 1024 * 1024);
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 10000);
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MAX_PING_STRIKES, 0);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || port == 0) throw std::runtime_error("cannot listen on " + listen);
    // The host is cut at the last colon, so "[::1]:0" prints "[::1]".
    const std::string host = listen.substr(0, listen.rfind(':'));
    // The label says "plain" only when no certificate is used.
    std::fprintf(stderr, "<6>QORAppServer: %s on %s:%d, database %s\n", plain && certFile.empty() ? "plain" : "TLS",
                 host.c_str(), port, settings.databaseFile.c_str());
    // Whoever started the process reads the port it got (":0" lets the system choose).
    std::printf("listening %s:%d\n", host.c_str(), port);
    std::fflush(stdout);

    // Wakes once a minute to drop idle sessions. The lock is released during DropIdle so the stop
    // flag can be set meanwhile, and the loop ends as soon as stopping is true.
    std::thread idle([&] {
        std::unique_lock lock(stopMutex);
        while (!stopWake.wait_for(lock, std::chrono::minutes(1), [] { return stopping; })) {
            lock.unlock();
            service.DropIdle();
            lock.lock();
        }
    });
    // SIGTERM and SIGINT end the process after the calls under way.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    int signal = 0;
    // Works only because main blocked these signals before any thread existed.
    sigwait(&signals, &signal);
    std::fprintf(stderr, "<6>QORAppServer: stopping (signal %d)\n", signal);
    {
        std::lock_guard lock(stopMutex);
        stopping = true;
    }
    stopWake.notify_all();
    // Calls still running 10 s later are cancelled.
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(10));
    // Joined after notify, so the idle thread has already seen stopping.
    idle.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Signals are taken by sigwait above, on no other thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked first, so every thread made later inherits the mask and only sigwait receives these
    // signals.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        const Options o = Parse(argc, argv);
        // Certificate mode writes the two files and returns without serving.
        if (!o.makeCert.empty()) {
            MakeSelfSignedCertificate(o.makeCert[0], o.makeCert[1], o.names);
            std::fprintf(stderr, "<6>QORAppServer: wrote %s and %s (owner-only); give the tills %s to trust\n",
                         o.makeCert[0].c_str(), o.makeCert[1].c_str(), o.makeCert[0].c_str());
            return 0;
        }
        return Serve(o);
    } catch (const UsageError& e) {
        // An empty message means --help, so only the usage is printed.
        if (*e.what()) std::fprintf(stderr, "<3>QORAppServer: %s\n", e.what());
        std::fputs(kUsage, stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "<3>QORAppServer: %s\n", e.what());
        return 1;
    }
}
