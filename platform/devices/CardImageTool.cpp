/*
 * Implements the QORCardImage command-line tool. ParseOptions splits the arguments into a command,
 * positional arguments and values of known options. RunCardImageTool dispatches to Write, Demo or
 * Put, each of which first calls Allow to reject options and extra arguments its command does not
 * take. Write and Demo build member card images with MakeMemberCard and store them with
 * WriteCardImage. Demo and Put also write the reader settings file that the simulated reader reads
 * on every call. Errors travel as exceptions and are turned into exit codes only at the top: a
 * UsageError means bad arguments and prints the usage text, and any other exception means the
 * command failed.
 */
#include "CardImageTool.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>

#include "CardImage.h"
#include "IniFile.h"
#include "ProgramDir.h"
#include "QORError.h"
#include "StringUtils.h"

namespace qor::platform {

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  QORCardImage write FILE --card-no TEXT --serial N [--settings INI]\n"
    "  QORCardImage demo [--folder DIR]\n"
    "  QORCardImage put [IMAGE] [--settings INI]\n"
    "write issues a member card image with key A of [Card] SectorKey of INI\n"
    "(default: QORCardReader.ini beside the program). demo makes, once, the\n"
    "reader settings with a new random key and the demo members' cards in\n"
    "DIR/cards (default: the program's folder). put names the card on the\n"
    "simulated reader (relative to the program's folder); no IMAGE takes it off.\n";

// Kept separate from other runtime errors so the top level can tell bad arguments (exit code 2,
// usage printed) from failures (exit code 1).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
};

// Only the four listed options take a value, and they take the next argument as-is, even if it
// starts with "--". A repeated option keeps its last value, because the map entry is overwritten.
Options ParseOptions(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError("no command given");
    Options options;
    options.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--card-no" || arg == "--serial" || arg == "--settings" || arg == "--folder") {
            if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
            options.values[arg] = args[++i];
        } else if (arg.rfind("--", 0) == 0) {
            throw UsageError("unknown argument " + arg);
        } else {
            options.positional.push_back(arg);
        }
    }
    return options;
}

// Checks one command's options against its own list, because ParseOptions accepts every known
// option for every command. For example, "put --serial 5" fails here.
void Allow(const Options& options, std::initializer_list<const char*> names, std::size_t maxPositional) {
    for (const auto& [name, value] : options.values) {
        bool known = false;
        for (const char* n : names) known = known || name == n;
        if (!known) throw UsageError(options.command + " takes no " + name);
    }
    if (options.positional.size() > maxPositional) throw UsageError("too many arguments for " + options.command);
}

std::string Value(const Options& options, const std::string& name, const std::string& def) {
    auto it = options.values.find(name);
    return it == options.values.end() ? def : it->second;
}

// Base 0 lets the prefix choose the base, so "0x10" gives 16. stoull would wrap "-1" to its
// maximum value, which is why a leading '-' is rejected explicitly. Text that is only partly a
// number fails because used falls short of the length.
std::uint32_t ParseSerial(const std::string& text) {
    std::size_t used = 0;
    unsigned long long v = 0;
    try {
        v = std::stoull(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || text[0] == '-' || used != text.size() || v > 0xFFFFFFFFull)
        throw UsageError("the serial number must be a 32-bit number, decimal or 0x hexadecimal");
    return static_cast<std::uint32_t>(v);
}

CardKey SectorKeyOf(const std::string& settings) {
    // Fails with an Error rather than a UsageError, because the arguments were fine and only the
    // settings file is wrong.
    const std::optional<CardKey> key = ParseCardKey(Trim(ReadSectorKeyText(settings)));
    if (!key) throw Error(settings + " holds no [Card] SectorKey of 12 hexadecimal digits");
    return *key;
}

int Write(const Options& options, std::ostream& out) {
    Allow(options, {"--card-no", "--serial", "--settings"}, 1);
    if (options.positional.empty()) throw UsageError("write needs the image file");
    if (!options.values.count("--card-no") || !options.values.count("--serial"))
        throw UsageError("write needs --card-no and --serial");
    // Without --settings, the settings are read from QORCardReader.ini in the program's folder.
    const std::string settings = Value(options, "--settings", BesideProgram(kCardReaderSettingsFile));
    const std::string& file = options.positional[0];
    const std::uint32_t serial = ParseSerial(options.values.at("--serial"));
    WriteCardImage(file, MakeMemberCard(serial, options.values.at("--card-no"), SectorKeyOf(settings)));
    out << "Card image written: " << file << "\n";
    return 0;
}

struct DemoCard {
    const char* cardNo;
    std::uint32_t serial;
};

// The demo members' cards (members 1001 to 1005).
constexpr DemoCard kDemoCards[] = {
    {"80000001", 2739184641u}, {"80000002", 1522866690u}, {"80000003", 3870021123u},
    {"80000004", 907244548u},  {"80000005", 2216570373u},
};

// Writes every card before the settings file. If writing a card fails, no settings file is left
// behind, so the existence check lets the demo be run again.
int Demo(const Options& options, std::ostream& out) {
    Allow(options, {"--folder"}, 0);
    const std::string folder = Value(options, "--folder", ProgramDir());
    const std::string settings = folder + "/" + kCardReaderSettingsFile;
    // A new key would make the cards already issued unreadable.
    if (std::filesystem::exists(settings)) throw Error(settings + " exists already; it is not overwritten");
    std::filesystem::create_directories(folder + "/cards");
    const std::string keyHex = NewCardKeyHex();
    // Dereferencing is sound because NewCardKeyHex always produces 12 hexadecimal digits.
    const CardKey key = *ParseCardKey(keyHex);
    for (const DemoCard& card : kDemoCards)
        WriteCardImage(folder + "/cards/" + card.cardNo + ".img", MakeMemberCard(card.serial, card.cardNo, key));
    TIniFile ini(settings, {.secret = true, .autoSave = false});
    // Puts the first demo card on the reader. The path is relative, which CardOnReader in the
    // reader resolves against the program's folder.
    ini.WriteString(kReaderSection, kCardImageKey, std::string("cards/") + kDemoCards[0].cardNo + ".img");
    ini.WriteString(kCardSection, kSectorKeyKey, keyHex);
    // Both values are saved together by this explicit UpdateFile call.
    ini.UpdateFile();
    out << "Demo cards written to " << folder << "/cards (80000001 to 80000005); "
        << "card on the reader: cards/80000001.img; sector key in " << settings << "\n";
    return 0;
}

int Put(const Options& options, std::ostream& out) {
    Allow(options, {"--settings"}, 1);
    const std::string settings = Value(options, "--settings", BesideProgram(kCardReaderSettingsFile));
    // The settings must already exist, because they hold the sector key. Put writes only the card
    // path and creates no key.
    if (!std::filesystem::exists(settings)) throw Error(settings + " does not exist; run QORCardImage demo first");
    const std::string image = options.positional.empty() ? "" : options.positional[0];
    // An empty path still creates the [Reader] CardImage entry. The simulated reader then opens
    // (dc_init gives a handle), but dc_card reports no card.
    TIniFile(settings, {.secret = true}).WriteString(kReaderSection, kCardImageKey, image);
    out << (image.empty() ? std::string("No card on the reader") : "Card on the reader: " + image) << "\n";
    return 0;
}

}  // namespace

std::string NewCardKeyHex() {
    CardKey key{};
    // RAND_bytes returns 1 only on success; any other result is turned into an Error.
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) throw Error("no random bytes for a card key");
    return CardKeyToHex(key);
}

// The UsageError handler must come before the std::exception handler, because UsageError derives
// from it. In the other order, bad arguments would exit with 1 and print no usage text.
int RunCardImageTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const Options options = ParseOptions(args);
        if (options.command == "write") return Write(options, out);
        if (options.command == "demo") return Demo(options, out);
        if (options.command == "put") return Put(options, out);
        throw UsageError("unknown command " + options.command);
    } catch (const UsageError& e) {
        err << "QORCardImage: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        err << "QORCardImage: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace qor::platform
