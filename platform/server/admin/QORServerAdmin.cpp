// Administration of the embedded server's database: make the demo database,
// set an operator's password, list the operators, sweep stale seat holds,
// read the log of searches by masked values.

#include <openssl/rand.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "AppServer.h"

using qor::platform::AppServer;
using qor::platform::ServerError;

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  QORServerAdmin init-demo --db FILE [--password-stdin | --random-password]\n"
    "  QORServerAdmin set-password --db FILE --user CODE [--password-stdin]\n"
    "  QORServerAdmin operators --db FILE\n"
    "  QORServerAdmin sweep --db FILE\n"
    "  QORServerAdmin searches --db FILE [--user CODE]\n"
    "The password is read from the terminal without echo, or as one line from\n"
    "standard input with --password-stdin. init-demo draws the member cards'\n"
    "PINs and writes them, with a --random-password, to an owner-only file\n"
    "beside the database, and prints that file's name. searches lists the\n"
    "searches by an order's password or a customer's name, phones or\n"
    "certificate number: who, when, by which field, how many orders found.\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string command;
    std::map<std::string, std::string> values;  // --db, --user
    bool passwordStdin = false;
    bool randomPassword = false;
};

// The first argument is always the command and the rest may come in any order; which flags fit
// which command is checked later by Run, not here.
Options ParseOptions(int argc, char** argv) {
    if (argc < 2) throw UsageError("no command given");
    Options options;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--password-stdin") {
            options.passwordStdin = true;
        } else if (arg == "--random-password") {
            options.randomPassword = true;
        } else if (arg == "--db" || arg == "--user") {
            // A value flag given last, as in "sweep --db" with no file after it, is refused here
            // instead of reading past argv; a flag given twice keeps its last value, since the map
            // entry is overwritten.
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            options.values[arg] = argv[++i];
        } else {
            throw UsageError("unknown argument " + arg);
        }
    }
    return options;
}

// A flag that is absent and one given an empty value, as in --db "", are both treated as missing.
std::string Required(const Options& options, const std::string& name) {
    auto it = options.values.find(name);
    if (it == options.values.end() || it->second.empty()) throw UsageError(options.command + " needs " + name);
    return it->second;
}

// Restores the terminal's echo however the prompt ends.
class EchoOff {
public:
    // When standard input is no terminal, tcgetattr fails and active_ stays false, so the
    // destructor leaves the settings alone; TCSAFLUSH also drops any input typed ahead before the
    // prompt.
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    // Puts back only the settings the constructor actually changed, so a failed tcsetattr is never
    // followed by a restore.
    ~EchoOff() {
        if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    // Copying is deleted so the saved settings are restored exactly once, by the single owner.
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// A trailing carriage return is dropped, so a line ending in CR LF gives the same password as one
// ending in LF; end of input throws instead of returning an empty password.
std::string ReadLine() {
    std::string line;
    if (!std::getline(std::cin, line)) throw ServerError("no password on standard input");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The prompt goes to standard error so standard output keeps only the listing; echo is off only
// inside the inner scope, and a newline is written afterwards because the typed Enter was not
// echoed.
std::string Prompt(const char* text) {
    std::cerr << text << std::flush;
    std::string line;
    {
        EchoOff quiet;
        line = ReadLine();
    }
    std::cerr << '\n';
    return line;
}

// --password-stdin reads one line without a prompt or repeat; otherwise a terminal is required and
// the password is asked for twice; both paths refuse an empty password.
std::string ReadPassword(const Options& options) {
    std::string password;
    if (options.passwordStdin) {
        password = ReadLine();
    } else if (isatty(STDIN_FILENO)) {
        password = Prompt("Password: ");
        if (Prompt("Repeat the password: ") != password) throw ServerError("the two passwords differ");
    } else {
        throw UsageError("standard input is no terminal: give the password with --password-stdin");
    }
    if (password.empty()) throw ServerError("a password may not be empty");
    return password;
}

// Sixteen letters and digits, drawn without favouring any.
std::string RandomPassword() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the terminating NUL, which is why one is subtracted.
    constexpr unsigned kCount = sizeof kAlphabet - 1;  // 62
    std::string password;
    while (password.size() < 16) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1) throw ServerError("no random bytes for a password");
        // Rejection sampling: 256 / 62 is 4 and 4 * 62 is 248, so bytes 248 to 255 are thrown away
        // and each character comes from exactly four byte values; for example, byte 70 gives 70 %
        // 62 = 8, the ninth letter 'I'.
        if (byte < 256 / kCount * kCount) password += kAlphabet[byte % kCount];
    }
    return password;
}

// Columns of the listing; CJK characters take two cells on a terminal.
std::size_t Cells(const std::string& text) {
    std::size_t cells = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the UTF-8 sequence length; sequences of three or four bytes count as
        // two cells and all others as one, so two three-byte CJK characters take 4 cells.
        const std::size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        cells += length >= 3 ? 2 : 1;
        i += length;
    }
    return cells;
}

// The first pass finds each column's widest cell in terminal cells, allowing rows of different
// lengths; the second pads every cell except the last of a row to that width plus two spaces.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Cells(row[c]));
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(widths[c] - Cells(row[c]) + 2, ' ');
        }
        std::cout << line << '\n';
    }
}

// Opens the database itself, so init-demo can call it on the file it has just made.
int ListOperators(const std::string& db) {
    auto server = AppServer::Open(db);
    std::vector<std::vector<std::string>> rows{{"code", "name", "level", "group", "group name", "state"}};
    for (const auto& op : server->Operators()) {
        // Disabled and password-less states are combined into one column, e.g. "disabled, no
        // password".
        std::string state = op.valid ? "valid" : "disabled";
        if (!op.hasPassword) state += ", no password";
        rows.push_back({op.userCode, op.userName, op.userLevel, op.groupCode, op.groupName, state});
    }
    PrintTable(rows);
    return 0;
}

// An empty userCode is passed through as given when --user is absent.
int ListMaskedSearches(const std::string& db, const std::string& userCode) {
    auto server = AppServer::Open(db);
    std::vector<std::vector<std::string>> rows{{"time", "node", "user", "field", "orders found"}};
    for (const auto& search : server->MaskedSearches(userCode))
        rows.push_back({search.searchTime, search.nodeCode, search.userCode, search.fieldName,
                        std::to_string(search.rowsFound)});
    PrintTable(rows);
    return 0;
}

// Each command refuses the flags it does not take before touching the database, so a wrong call
// changes nothing.
int Run(const Options& options) {
    if (options.command == "init-demo") {
        if (options.values.count("--user")) throw UsageError("init-demo takes no --user");
        const std::string db = Required(options, "--db");
        // Refuse before asking for a password that would not be used.
        if (access(db.c_str(), F_OK) == 0) throw ServerError(db + " exists already; it is not overwritten");
        // Checked after the existence test, but still before any password is read or drawn.
        if (options.randomPassword && options.passwordStdin)
            throw UsageError("--random-password and --password-stdin exclude each other");
        // A random password skips the terminal altogether; otherwise ReadPassword's rules apply.
        const std::string password = options.randomPassword ? RandomPassword() : ReadPassword(options);
        const auto secrets = qor::platform::CreateDemoDatabase(db, password, qor::platform::DemoScripts(),
                                                               options.randomPassword);
        std::cout << "Demo database made: " << db << "\n";
        std::cout << "Secrets file (owner only): " << secrets.file << "\n";
        // The exit status comes from the operator listing of the new database.
        return ListOperators(db);
    }
    if (options.command == "set-password") {
        if (options.randomPassword) throw UsageError("set-password takes no --random-password");
        const std::string db = Required(options, "--db");
        const std::string user = Required(options, "--user");
        auto server = AppServer::Open(db);
        const auto known = server->Operators();
        // The operator code is checked before the password is asked for, so a mistyped code costs
        // no typing.
        if (std::none_of(known.begin(), known.end(), [&](const auto& op) { return op.userCode == user; }))
            throw ServerError("no operator with the code '" + user + "'");
        server->SetPassword(user, ReadPassword(options));
        std::cout << "Password set for " << user << "\n";
        return 0;
    }
    if (options.command == "operators") {
        if (options.passwordStdin || options.randomPassword || options.values.count("--user"))
            throw UsageError("operators takes only --db");
        return ListOperators(Required(options, "--db"));
    }
    if (options.command == "searches") {
        if (options.passwordStdin || options.randomPassword) throw UsageError("searches takes only --db and --user");
        const auto user = options.values.find("--user");
        // --user is optional here, unlike set-password, and an empty code is passed when it is
        // missing.
        return ListMaskedSearches(Required(options, "--db"), user == options.values.end() ? "" : user->second);
    }
    if (options.command == "sweep") {
        if (options.passwordStdin || options.values.count("--user")) throw UsageError("sweep takes only --db");
        const auto swept = AppServer::Open(Required(options, "--db"))->SweepStaleHolds();
        std::cout << "Open orders released: " << swept.released << "\nLapsed bookings cancelled: " << swept.lapsed
                  << "\n";
        return 0;
    }
    throw UsageError("unknown command " + options.command);
}

}  // namespace

// Exit status 2 means a usage error, with the usage text printed; 1 means any other failure;
// otherwise Run's value is returned.
int main(int argc, char** argv) {
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << "QORServerAdmin: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "QORServerAdmin: " << e.what() << "\n";
        return 1;
    }
}
