#pragma once
// The member-card read of the card-swipe dialog and its conversions, without
// the dialog: the card number sits in blocks 13 and 14 of sector 3, as text
// padded at the end with '$'.

#include <string>
#include <string_view>

namespace qor {

// Hexadecimal text to an integer; a character that is no hexadecimal digit
// counts as 0.
int HexToInt(std::string_view hex);
// Hexadecimal digit pairs to bytes; an odd last digit is ignored.
std::string hextostring(std::string_view hex);
// Each byte as two upper-case hexadecimal digits.
std::string StringToHex(std::string_view bytes);

// The card number in the two blocks' 64 hexadecimal digits: the bytes up to
// the last one that is not '$'.
std::string CardNumberFromBlocks(std::string_view hex);

struct TCardReadResult {
    bool readerOpened = false;  // else the read ended before anything was cleared
    bool cardPresent = false;
    std::string serialText;     // the serial number in decimal, when a card was there
    bool numberRead = false;    // both blocks were read (the number may still be empty)
    std::string cardNo;
};

// One read on the desk reader, with the sector key of the reader settings
// beside the program. Failures are not reported; the reader is closed
// afterwards whenever it was opened.
TCardReadResult ReadMemberCard();

}  // namespace qor
