#include "DemoDatabase.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "Digest.h"
#include "OrderStore.h"
#include "Password.h"
#include "ServerConnection.h"
#include "ServerDatabase.h"

namespace qor::platform {

namespace {

// Six random digits; draws that would favour the low numbers are thrown away.
std::string RandomPin() {
    constexpr std::uint32_t kLimit = 4294000000u;  // a multiple of 10^6
    std::uint32_t v = kLimit;
    while (v >= kLimit)
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
            throw ServerError("no random bytes for a card PIN");
    const std::string digits = std::to_string(v % 1000000u);
    return std::string(6 - digits.size(), '0') + digits;
}

// Written under a temporary name made for the owner only, then renamed over
// any older file: no moment where the secrets can be read by others.
void WriteSecretsFile(const std::string& file, const std::string& text) {
    const std::string temp = file + ".new-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw ServerError(file + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw ServerError(file + ": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw ServerError(file + ": " + std::strerror(error));
    }
}

std::string SecretsText(const std::string& database, const DemoSecrets& secrets, const std::string* password) {
    std::string text = "# Secrets of the demo database " + database + ", for its owner only.\n";
    if (password) text += "\nPassword of every demo operator: " + *password + "\n";
    text += "\nMember card PINs (asked by the card dialog of a member-card sale):\n";
    for (const DemoCardPin& c : secrets.cardPins) text += c.cardNo + "  " + c.pin + "  " + c.memberName + "\n";
    return text;
}

}  // namespace

std::string DemoSecretsFile(const std::string& databasePath) {
    const std::filesystem::path db(databasePath);
    return (db.parent_path() / (db.stem().string() + "-demo-secrets.txt")).string();
}

DemoSecrets CreateDemoDatabase(const std::string& path, const std::string& password, std::span<const SqlScript> demo,
                               bool passwordInSecrets) {
    CheckNewPassword(password);
    DemoSecrets secrets;
    secrets.file = DemoSecretsFile(path);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) throw ServerError(path + " exists already; it is not overwritten");

    const std::string temp = path + ".new-" + std::to_string(::getpid());
    auto removeTemp = [&temp] {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(temp + suffix, ignored);
    };
    removeTemp();
    // The file holds the operators' hashes: made for its owner only before
    // SQLite writes a byte, whatever the umask; SQLite gives its WAL and
    // shared-memory files the database file's mode.
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw ServerError(temp + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    ::close(fd);
    try {
        SqliteDatabase db = OpenServerDatabase(temp, OpenMode::Create);
        SqliteTransaction tx(db);
        for (const SqlScript& script : demo) {
            try {
                db.Exec(std::string(script.sql));
            } catch (const SqliteError& e) {
                throw ServerError("demo data " + std::string(script.name) + " failed: " + e.what());
            }
        }
        std::vector<std::string> users;
        {
            auto stmt = db.Prepare("SELECT UserCode FROM QOR_USER ORDER BY UserId");
            while (stmt.Step()) users.push_back(ColumnString(stmt, 0));
        }
        auto update = db.Prepare("UPDATE QOR_USER SET PASSWORDHASH = ? WHERE UserCode = ?");
        for (const std::string& user : users) {
            update.Reset();
            update.Bind(1, HashPassword(password));  // a salt of its own for each operator
            update.Bind(2, user);
            update.Run();
        }
        update = SqliteStatement();
        // Each card a PIN of its own, stored as the card dialog hands it over.
        {
            auto stmt = db.Prepare(
                "SELECT MEMBER_CARD_NO, FULL_NAME FROM QOR_MEMBER WHERE coalesce(MEMBER_CARD_NO, '') <> '' "
                "ORDER BY MEMBER_CARD_NO");
            while (stmt.Step()) secrets.cardPins.push_back({ColumnString(stmt, 0), ColumnString(stmt, 1), ""});
        }
        auto pinUpdate = db.Prepare("UPDATE QOR_MEMBER SET pay_password = ? WHERE MEMBER_CARD_NO = ?");
        for (DemoCardPin& card : secrets.cardPins) {
            card.pin = RandomPin();
            pinUpdate.Reset();
            pinUpdate.Bind(1, Md5Hex(card.pin));
            pinUpdate.Bind(2, card.cardNo);
            pinUpdate.Run();
        }
        pinUpdate = SqliteStatement();
        tx.Commit();
    } catch (const SqliteError& e) {
        removeTemp();
        throw ServerError(path + ": " + e.what());
    } catch (...) {
        removeTemp();
        throw;
    }
    // link() refuses an existing name, so a file made meanwhile is not replaced.
    if (::link(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        removeTemp();
        throw ServerError(path + ": " + (error == EEXIST ? "exists already; it is not overwritten" : std::strerror(error)));
    }
    removeTemp();
    WriteSecretsFile(secrets.file, SecretsText(path, secrets, passwordInSecrets ? &password : nullptr));
    return secrets;
}

}  // namespace qor::platform
