/*
 * Reads a member card on the desk reader through the shared reader state: open the reader, find
 * the card and beep, authenticate the sector with the key from the settings file, then read two
 * hex blocks and turn their 64 digits into the card number without its padding. The ReadEnd guard
 * is made right after a successful open, so every later return wipes the key and closes the
 * reader. Because of these early returns, the result flags are set only as far as the read got.
 */
#include "SwipeCardRead.h"

#include <algorithm>
#include <cstring>

#include "CardImage.h"
#include "ProgramDir.h"
#include "StringUtils.h"
#include "drv_unit.h"

namespace qor {

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// The reader writes up to 32 hex digits; strnlen stops within the 33 bytes, so a buffer without a
// terminating zero is still read inside its bounds.
std::string BufferText(const char (&buffer)[33]) { return std::string(buffer, strnlen(buffer, sizeof buffer)); }

// Forgets the key and closes the reader however the read ends.
struct ReadEnd {
    TDrvUnit& unit;
    ~ReadEnd() {
        std::fill(unit.SectorKey.begin(), unit.SectorKey.end(), '\0');
        unit.SectorKey.clear();
        quit();
    }
};

}  // namespace

int HexToInt(std::string_view hex) {
    unsigned value = 0;
    // The sum is kept unsigned, so long input wraps around instead of overflowing; for example
    // "1F" gives 1*16+15 = 31.
    for (char c : hex) value = value * 16 + static_cast<unsigned>(HexDigitValue(c));
    return static_cast<int>(value);
}

std::string hextostring(std::string_view hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(HexToInt(hex.substr(i, 2)));
    return bytes;
}

std::string StringToHex(std::string_view bytes) {
    return platform::HexOfBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string CardNumberFromBlocks(std::string_view hex) {
    std::string bytes = hextostring(hex);
    const std::size_t last = bytes.find_last_not_of(platform::kMemberCardPad);
    // npos means every byte is padding, which gives an empty number.
    bytes.resize(last == std::string::npos ? 0 : last + 1);
    return bytes;
}

TCardReadResult ReadMemberCard() {
    const TReaderLibrary& dc = ReaderLibrary();
    TDrvUnit& unit = DrvUnit();
    TCardReadResult result;

    unit.icdev = dc.dc_init(100, 115200);
    if (unit.icdev < 0) return result;
    unit.opened = true;
    result.readerOpened = true;
    ReadEnd end{unit};

    unit.st = dc.dc_card(unit.icdev, 0, unit.Snr);
    if (unit.st != 0) return result;
    result.cardPresent = true;
    result.serialText = std::to_string(unit.Snr);
    dc.dc_beep(unit.icdev, 10);

    unit.SectorKey = Trim(platform::ReadSectorKeyText(BesideProgram(platform::kCardReaderSettingsFile)));
    unit.st = dc.dc_authentication_pass_hex(unit.icdev, unit.Mode, unit.Sec, unit.SectorKey.c_str());
    // Only the low 16 bits of the status decide whether authentication failed.
    if ((unit.st & 0xFFFF) != 0) return result;

    unit.st = dc.dc_read_hex(unit.icdev, unit.Adr, unit.rdata);
    if (unit.st != 0) return result;
    unit.st = dc.dc_read_hex(unit.icdev, static_cast<unsigned char>(unit.Adr + 1), unit.rdata1);
    if (unit.st != 0) return result;

    result.numberRead = true;
    result.cardNo = CardNumberFromBlocks(BufferText(unit.rdata) + BufferText(unit.rdata1));
    return result;
}

}  // namespace qor
