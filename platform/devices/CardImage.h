#pragma once
// Dumps of 1K contactless cards as the simulated reader reads them: 16 sectors
// of 4 blocks of 16 bytes; block 0 starts with the serial number (little-
// endian), the last block of each sector (the trailer) starts with key A.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::platform {

inline constexpr int kCardBlockSize = 16;
inline constexpr int kCardBlocksPerSector = 4;
inline constexpr int kCardSectors = 16;
inline constexpr int kCardBlocks = kCardSectors * kCardBlocksPerSector;
inline constexpr std::size_t kCardImageSize = kCardBlocks * kCardBlockSize;

// Where the member card keeps its number: two blocks of one sector, the text
// from the first byte, padded at the end with '$'.
inline constexpr int kMemberCardSector = 3;
inline constexpr int kMemberCardFirstBlock = 13;
inline constexpr int kMemberCardNumberBytes = 2 * kCardBlockSize;
inline constexpr char kMemberCardPad = '$';

// The reader's settings file beside the program: [Reader] CardImage names the
// card on the reader (relative to the program's folder), [Card] SectorKey the
// member card's key A (12 hexadecimal digits; a secret, file mode 0600).
inline constexpr const char* kCardReaderSettingsFile = "QORCardReader.ini";
inline constexpr const char* kReaderSection = "Reader";
inline constexpr const char* kCardImageKey = "CardImage";
inline constexpr const char* kCardSection = "Card";
inline constexpr const char* kSectorKeyKey = "SectorKey";

using CardImage = std::array<std::uint8_t, kCardImageSize>;
using CardKey = std::array<std::uint8_t, 6>;

// Each byte as two upper-case hexadecimal digits.
std::string HexOfBytes(const std::uint8_t* bytes, std::size_t size);

// Exactly 12 hexadecimal digits, either case; anything else is no key.
std::optional<CardKey> ParseCardKey(std::string_view hex);
std::string CardKeyToHex(const CardKey& key);

// nullopt unless the file exists and holds exactly kCardImageSize bytes.
std::optional<CardImage> ReadCardImage(const std::string& file);
// Mode 0600, since the image holds the keys. Raises qor::Error when the file
// cannot be written.
void WriteCardImage(const std::string& file, const CardImage& image);

std::uint32_t CardSerial(const CardImage& image);
CardKey SectorKeyA(const CardImage& image, int sector);
void SetSectorKeyA(CardImage& image, int sector, const CardKey& key);
int SectorOfBlock(int block);

// A card as it leaves the factory: the serial number and its check byte in
// block 0, every sector open with the transport key FFFFFFFFFFFF.
CardImage BlankCard(std::uint32_t serial);

// A member card: the number in the member card's blocks, padded with '$', and
// the sector closed with the given key A. Raises qor::Error when the number
// does not fit in 32 bytes.
CardImage MakeMemberCard(std::uint32_t serial, std::string_view cardNo, const CardKey& sectorKey);

// [Card] SectorKey of a reader settings file, as written; empty when missing.
std::string ReadSectorKeyText(const std::string& settingsFile);

}  // namespace qor::platform
