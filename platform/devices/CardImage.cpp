/*
 * Builds, reads and writes fixed-size card dumps and the 6-byte keys inside them, working only
 * with byte offsets derived from the block constants. TrailerOffset locates the last block of a
 * sector, whose first six bytes are key A; SectorKeyA and SetSectorKeyA read and write those bytes
 * there. BlankCard lays out a fresh card, and MakeMemberCard starts from it, writes the number and
 * then replaces one sector's key A. The hex helpers turn keys and blocks into text and back, for
 * the settings file and the reader's hex calls. ReadCardImage and WriteCardImage move a whole
 * image between memory and disk, and a file of any other size reads as no image.
 */
#include "CardImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "IniFile.h"
#include "QORError.h"

namespace qor::platform {

namespace {

// Returns -1 for anything that is not a hexadecimal digit, so callers can reject a whole key on
// the first bad character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Offset of the sector's last block, its trailer. For example, sector 0 gives (0 + 3) * 16 = 48
// and sector 3 gives (12 + 3) * 16 = 240. The sector is not range-checked here.
std::size_t TrailerOffset(int sector) {
    return static_cast<std::size_t>((sector * kCardBlocksPerSector + kCardBlocksPerSector - 1) * kCardBlockSize);
}

}  // namespace

// High nibble first, so the byte 0xA7 becomes "A7". The output is always twice the input length.
std::string HexOfBytes(const std::uint8_t* bytes, std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

std::optional<CardKey> ParseCardKey(std::string_view hex) {
    // Six key bytes need exactly 12 digits. A shorter, longer or padded string is refused, which
    // is why SectorKeyOf trims the settings text before parsing it.
    if (hex.size() != 12) return std::nullopt;
    CardKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return key;
}

std::string CardKeyToHex(const CardKey& key) { return HexOfBytes(key.data(), key.size()); }

// The file is read in full and only an exact size match counts as an image, so a truncated or
// oversized file is treated like a missing one.
std::optional<CardImage> ReadCardImage(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != kCardImageSize) return std::nullopt;
    CardImage image{};
    for (std::size_t i = 0; i < kCardImageSize; ++i) image[i] = static_cast<std::uint8_t>(bytes[i]);
    return image;
}

void WriteCardImage(const std::string& file, const CardImage& image) {
    // The image holds the sector keys: readable by its owner only.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The mode given to open applies only when the file is created, so fchmod also narrows a file
    // that already existed with wider permissions.
    bool ok = fd >= 0 && fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    // write may store fewer bytes than asked. The loop continues from the offset already written,
    // retries after a signal interruption (EINTR) and treats a zero or negative count as failure.
    while (ok && done < image.size()) {
        const ssize_t n = write(fd, image.data() + done, image.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // A failing close also fails the write, since buffered data may not have reached the file. The
    // descriptor is still closed when an earlier step failed.
    if (fd >= 0) ok = close(fd) == 0 && ok;
    if (!ok) throw Error("cannot write the card image " + file);
}

// Little-endian: bytes 01 02 03 04 give 0x04030201. BlankCard stores the serial in the same order,
// so the two round-trip.
std::uint32_t CardSerial(const CardImage& image) {
    return static_cast<std::uint32_t>(image[0]) | static_cast<std::uint32_t>(image[1]) << 8 |
           static_cast<std::uint32_t>(image[2]) << 16 | static_cast<std::uint32_t>(image[3]) << 24;
}

CardKey SectorKeyA(const CardImage& image, int sector) {
    CardKey key{};
    const std::size_t at = TrailerOffset(sector);
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = image[at + i];
    return key;
}

void SetSectorKeyA(CardImage& image, int sector, const CardKey& key) {
    const std::size_t at = TrailerOffset(sector);
    for (std::size_t i = 0; i < key.size(); ++i) image[at + i] = key[i];
}

int SectorOfBlock(int block) { return block / kCardBlocksPerSector; }

CardImage BlankCard(std::uint32_t serial) {
    CardImage image{};
    for (int i = 0; i < 4; ++i) image[i] = static_cast<std::uint8_t>(serial >> (8 * i));
    // The check byte is the XOR of the four serial bytes. For example, serial bytes 01 02 03 04
    // give 04.
    image[4] = image[0] ^ image[1] ^ image[2] ^ image[3];  // check byte of the serial
    image[5] = 0x08;                                       // SAK of a 1K card
    image[6] = 0x04;                                       // ATQA
    static const std::uint8_t accessBits[4] = {0xFF, 0x07, 0x80, 0x69};  // transport configuration
    // Every trailer gets FF in its first six bytes (key A), the four access bytes, and FF in the
    // last six bytes.
    for (int sector = 0; sector < kCardSectors; ++sector) {
        const std::size_t at = TrailerOffset(sector);
        for (std::size_t i = 0; i < 6; ++i) image[at + i] = 0xFF;
        for (std::size_t i = 0; i < 4; ++i) image[at + 6 + i] = accessBits[i];
        for (std::size_t i = 10; i < 16; ++i) image[at + i] = 0xFF;
    }
    return image;
}

// The number may be at most 32 bytes. It fills blocks 13 and 14 from offset 13 * 16 = 208. For
// example, "80000001" takes 8 bytes and is followed by 24 '$' bytes. Only sector 3's key A is
// replaced; the other sectors keep the factory key.
CardImage MakeMemberCard(std::uint32_t serial, std::string_view cardNo, const CardKey& sectorKey) {
    if (cardNo.size() > static_cast<std::size_t>(kMemberCardNumberBytes))
        throw Error("the card number does not fit in " + std::to_string(kMemberCardNumberBytes) + " bytes");
    CardImage image = BlankCard(serial);
    const std::size_t at = static_cast<std::size_t>(kMemberCardFirstBlock * kCardBlockSize);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kMemberCardNumberBytes); ++i)
        image[at + i] = static_cast<std::uint8_t>(i < cardNo.size() ? cardNo[i] : kMemberCardPad);
    SetSectorKeyA(image, kMemberCardSector, sectorKey);
    return image;
}

// Returns the raw setting text, untrimmed and unchecked. Callers parse it with ParseCardKey.
std::string ReadSectorKeyText(const std::string& settingsFile) {
    return TIniFile(settingsFile).ReadString(kCardSection, kSectorKeyKey, "");
}

}  // namespace qor::platform
