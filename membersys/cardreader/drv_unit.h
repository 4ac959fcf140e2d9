#pragma once
// The desk card reader as the member system keeps it: the reader's handle,
// the status of the last call and the parameters of a member-card read.

#include <cstdint>
#include <string>

#include "CardImage.h"

namespace qor {

// The reader library's calls the member system makes. The process's reader
// unless a test puts another in its place.
struct TReaderLibrary {
    int (*dc_init)(int port, long baud);
    int (*dc_card)(int icdev, unsigned char mode, unsigned& snr);
    int (*dc_beep)(int icdev, unsigned short msec);
    int (*dc_authentication_pass_hex)(int icdev, unsigned char mode, unsigned char sector, const char* keyHex);
    int (*dc_read_hex)(int icdev, unsigned char block, char out[33]);
    int (*dc_reset)(int icdev, unsigned short msec);
    int (*dc_exit)(int icdev);
};
const TReaderLibrary& ReaderLibrary();
// nullptr restores the process's reader.
void SetReaderLibraryForTesting(const TReaderLibrary* library);

struct TDrvUnit {
    int icdev = 0;        // 0 before the first open, -1 after closing
    bool opened = false;  // the reader may hand out handle 0: the handle alone cannot tell
    int st = 0;           // status of the last reader call
    unsigned char Adr = platform::kMemberCardFirstBlock;  // first of the two number blocks
    unsigned char Sec = platform::kMemberCardSector;
    unsigned char Mode = 0;  // key A
    std::string SectorKey;   // a secret: held only while a read runs, never shown or logged
    char rdata[33] = {};
    char rdata1[33] = {};
    std::uint32_t Snr = 0;
};

// The package's reader state.
TDrvUnit& DrvUnit();

// Closes the reader when it is open (reset, then exit); the handle is -1 afterwards.
void quit();

}  // namespace qor
