/*
 * Holds the process's single reader state and the table of reader calls it goes through. The table
 * points at the platform reader unless a test has put another one in. quit closes the reader
 * through whichever table is current.
 */
#include "drv_unit.h"

#include "CardReader.h"

namespace qor {

namespace {

const TReaderLibrary kPlatformReader{
    platform::dc_init,    platform::dc_card,  platform::dc_beep, platform::dc_authentication_pass_hex,
    platform::dc_read_hex, platform::dc_reset, platform::dc_exit,
};

const TReaderLibrary*& CurrentLibrary() {
    // The function returns a reference to this pointer, so SetReaderLibraryForTesting can replace
    // it in place.
    static const TReaderLibrary* library = &kPlatformReader;
    return library;
}

}  // namespace

const TReaderLibrary& ReaderLibrary() { return *CurrentLibrary(); }

void SetReaderLibraryForTesting(const TReaderLibrary* library) {
    CurrentLibrary() = library ? library : &kPlatformReader;
}

TDrvUnit& DrvUnit() {
    static TDrvUnit unit;
    return unit;
}

void quit() {
    TDrvUnit& unit = DrvUnit();
    if (unit.opened) {
        // Their results are of no use: the status of the read stays.
        ReaderLibrary().dc_reset(unit.icdev, 10);
        ReaderLibrary().dc_exit(unit.icdev);
        unit.opened = false;
    }
    unit.icdev = -1;
}

}  // namespace qor
