/*
 * Simulates a contactless card reader behind dc_* functions. It keeps one process-wide Reader:
 * per-handle sessions and a call log, both guarded by one mutex. Each call re-reads the settings
 * file; the expected order is dc_init for a handle, dc_card to snapshot the card image currently
 * named in the settings, dc_authentication_pass_hex to unlock one sector with key A, and then
 * dc_read_hex for blocks of that sector. dc_reset and dc_card drop the selection and the
 * authentication; dc_exit frees the handle. The remaining functions let tests inspect the call log
 * and count the open handles.
 */
#include "CardReader.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "CardImage.h"
#include "IniFile.h"
#include "ProgramDir.h"

namespace qor::platform {

namespace {

// The card is a copy taken at dc_card time, so changes to the image file show only after the next
// dc_card. authenticatedSector is -1 when no sector is open.
struct Session {
    std::optional<CardImage> card;  // the card selected by dc_card
    int authenticatedSector = -1;
};

struct Reader {
    std::mutex mutex;
    std::map<int, Session> sessions;
    std::vector<std::string> calls;
};

Reader& TheReader() {
    static Reader reader;
    return reader;
}

std::string SettingsFile() { return BesideProgram(kCardReaderSettingsFile); }

// The log serves tests; a long-running client keeps only the latest calls.
void Log(Reader& r, std::string entry) {
    constexpr std::size_t kKept = 1000;
    // When the log reaches 1000 entries, the oldest 500 are dropped before appending, leaving 501.
    if (r.calls.size() >= kKept) r.calls.erase(r.calls.begin(), r.calls.begin() + kKept / 2);
    r.calls.push_back(std::move(entry));
}

void Record(Reader& r, const char* call, int icdev) { Log(r, std::string(call) + " " + std::to_string(icdev)); }

// The card's path, as set in the settings; nullopt when the settings name no reader.
std::optional<std::string> CardImageSetting() {
    TIniFile ini(SettingsFile());
    // A missing entry means no reader is attached. An entry that is present but empty means a
    // reader with no card on it.
    if (!ini.ValueExists(kReaderSection, kCardImageKey)) return std::nullopt;
    return ini.ReadString(kReaderSection, kCardImageKey, "");
}

std::optional<CardImage> CardOnReader() {
    const std::optional<std::string> path = CardImageSetting();
    if (!path || path->empty()) return std::nullopt;
    // A path starting with '/' is used as is; any other path is taken relative to the program's
    // folder.
    return ReadCardImage((*path)[0] == '/' ? *path : BesideProgram(*path));
}

}  // namespace

int dc_init(int /*port: one simulated reader on every port*/, long /*baud*/) {
    // The settings are read before taking the lock, so the file access does not hold up other
    // calls.
    const bool attached = CardImageSetting().has_value();
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    int handle = kDcNoReader;
    if (attached) {
        // Hands out the lowest free handle. For example, with 0 and 2 open, the next dc_init
        // returns 1.
        handle = 0;
        while (r.sessions.count(handle)) ++handle;
        r.sessions[handle] = Session{};
    }
    Log(r, "dc_init -> " + std::to_string(handle));
    return handle;
}

int dc_card(int icdev, unsigned char /*mode*/, unsigned& snr) {
    std::optional<CardImage> card = CardOnReader();
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    Record(r, "dc_card", icdev);
    auto it = r.sessions.find(icdev);
    if (it == r.sessions.end()) return kDcBadHandle;
    // The session is cleared before checking for a card, so a failed dc_card also drops the
    // earlier card and authentication. snr is written only on success.
    it->second = Session{};
    if (!card) return kDcNoCard;
    snr = CardSerial(*card);
    it->second.card = std::move(card);
    return 0;
}

int dc_beep(int icdev, unsigned short /*msec*/) {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    Record(r, "dc_beep", icdev);
    return r.sessions.count(icdev) ? 0 : kDcBadHandle;
}

int dc_authentication_pass_hex(int icdev, unsigned char mode, unsigned char sector, const char* keyHex) {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    Record(r, "dc_authentication_pass_hex", icdev);
    auto it = r.sessions.find(icdev);
    if (it == r.sessions.end()) return kDcBadHandle;
    Session& s = it->second;
    // Clearing first means any failed attempt also closes a sector that was open before.
    s.authenticatedSector = -1;
    if (!s.card) return kDcNoCard;
    if (sector >= kCardSectors) return kDcBadAddress;
    const std::optional<CardKey> key = keyHex ? ParseCardKey(keyHex) : std::nullopt;
    // Only mode 0 is accepted, and the key must equal the bytes stored in the sector's trailer.
    if (mode != 0 || !key || *key != SectorKeyA(*s.card, sector)) return kDcAuthFailed;
    s.authenticatedSector = sector;
    return 0;
}

int dc_read_hex(int icdev, unsigned char block, char out[33]) {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    Record(r, "dc_read_hex", icdev);
    auto it = r.sessions.find(icdev);
    if (it == r.sessions.end()) return kDcBadHandle;
    const Session& s = it->second;
    if (!s.card) return kDcNoCard;
    if (block >= kCardBlocks) return kDcBadAddress;
    // A block can be read only while its own sector is authenticated. For example, block 13 needs
    // sector 13 / 4 = 3.
    if (SectorOfBlock(block) != s.authenticatedSector) return kDcNotAuthenticated;
    std::uint8_t data[kCardBlockSize];
    std::memcpy(data, s.card->data() + static_cast<std::size_t>(block) * kCardBlockSize, sizeof data);
    // A trailer never gives its key A away: those bytes read as zeros.
    if (block % kCardBlocksPerSector == kCardBlocksPerSector - 1) std::memset(data, 0, 6);
    const std::string hex = HexOfBytes(data, sizeof data);
    // out must hold 33 chars: 32 hex digits for the 16 bytes plus the terminating zero.
    std::memcpy(out, hex.data(), hex.size());
    out[2 * kCardBlockSize] = '\0';
    return 0;
}

int dc_reset(int icdev, unsigned short /*msec*/) {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    Record(r, "dc_reset", icdev);
    auto it = r.sessions.find(icdev);
    if (it == r.sessions.end()) return kDcBadHandle;
    it->second = Session{};
    return 0;
}

int dc_exit(int icdev) {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    Record(r, "dc_exit", icdev);
    // erase returns the number of removed entries, so an unknown or already closed handle gives
    // kDcBadHandle.
    return r.sessions.erase(icdev) ? 0 : kDcBadHandle;
}

std::vector<std::string> SimulatedReaderCalls() {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    return r.calls;
}

void ClearSimulatedReaderCalls() {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    r.calls.clear();
}

int SimulatedReaderOpenHandles() {
    Reader& r = TheReader();
    std::lock_guard lock(r.mutex);
    return static_cast<int>(r.sessions.size());
}

}  // namespace qor::platform
