#pragma once
// The desk card reader's calls, over a simulated reader: the card on the
// reader is a card image file (see CardImage.h) named by the settings file
// "QORCardReader.ini" beside the program. No settings file, or no
// [Reader] CardImage key in it, is no reader; an empty path or a missing or
// damaged image is no card. There is no PC/SC reader behind these calls.
//
// Results: dc_init answers a handle (>= 0; handles are small numbers from 0)
// or a negative value; every other call answers 0 when done, else one of the
// kDc... codes below.

#include <string>
#include <vector>

namespace qor::platform {

inline constexpr int kDcNoReader = -1;       // dc_init: no reader attached
inline constexpr int kDcBadHandle = -2;      // no open reader with that handle
inline constexpr int kDcNoCard = 1;          // no card in the field, or none selected
inline constexpr int kDcAuthFailed = 2;      // wrong key, bad key text or bad mode
inline constexpr int kDcNotAuthenticated = 3;  // the block's sector is not open
inline constexpr int kDcBadAddress = 4;      // no such sector or block

static_assert(sizeof(unsigned) == 4, "the card serial number is 32 bits");

int dc_init(int port, long baud);
// Selects the card on the reader; mode 0 (idle cards) and 1 (all cards) alike.
int dc_card(int icdev, unsigned char mode, unsigned& snr);
int dc_beep(int icdev, unsigned short msec);
// Mode 0 authenticates with key A of the sector; keyHex is 12 hexadecimal digits.
int dc_authentication_pass_hex(int icdev, unsigned char mode, unsigned char sector, const char* keyHex);
// The block's 16 bytes as 32 upper-case hexadecimal digits and a NUL (key A
// of a sector trailer reads as zeros).
int dc_read_hex(int icdev, unsigned char block, char out[33]);
// Drops the selected card and its authentication; the handle stays open.
int dc_reset(int icdev, unsigned short msec);
int dc_exit(int icdev);

// What the simulated reader was asked, for tests: one entry a call, the
// call's name and handle ("dc_card 0"); dc_init shows its answer
// ("dc_init -> 0"). Keys are never recorded.
std::vector<std::string> SimulatedReaderCalls();
void ClearSimulatedReaderCalls();
// Handles opened by dc_init and not yet closed by dc_exit.
int SimulatedReaderOpenHandles();

}  // namespace qor::platform
