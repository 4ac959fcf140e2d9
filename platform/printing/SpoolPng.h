#pragma once
// The PNG of a spooled ticket. A ticket face at the printer's 200 dpi is some
// three megabytes of pixels; encoding them on one core cost more than the
// rest of taking an order. The rows are cut into strips compressed at once on
// several cores and joined into one zlib stream (each strip ends on a byte
// boundary with a sync flush), so the file is an ordinary PNG.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::platform {

struct SpoolPicture {
    const std::uint8_t* pixels = nullptr;  // rows of 32-bit pixels 0xffRRGGBB, native byte order
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerLine = 0;
    int dotsPerMeter = 0;  // written as the picture's density when above zero
};

// The picture as an 8-bit RGB PNG. `strips` above zero fixes the number of
// parallel strips (tests); zero chooses by the picture's size and the cores.
// Throws std::runtime_error on a picture without pixels or a zlib failure.
std::string EncodeSpoolPng(const SpoolPicture& picture, int strips = 0);

}  // namespace qor::platform
