#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <stdexcept>
#include <string>

#include "SpoolPng.h"

namespace qor::platform {
namespace {

QImage Picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::red);
    painter.drawLine(0, 0, width - 1, height - 1);
    painter.fillRect(QRect(width / 3, height / 4, width / 3 + 1, height / 2 + 1), QColor(12, 200, 99));
    painter.end();
    // Noise where the strips meet, so a row out of place shows.
    for (int y = 0; y < height; ++y) image.setPixel((y * 7) % width, y, qRgb(y % 256, (y * 3) % 256, (y * 5) % 256));
    return image;
}

// Decoded by another PNG reader, every strip count gives back every pixel in its place.
TEST(SpoolPngTest, DecodesToTheSamePixelsWhateverTheStrips) {
    const struct {
        int width, height, strips;
    } cases[] = {{1, 1, 0}, {1, 1, 4}, {3, 7, 2}, {3, 7, 7}, {5, 3, 9}, {640, 480, 1}, {640, 480, 3}, {1600, 650, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " strips " + std::to_string(c.strips));
        const QImage image = Picture(c.width, c.height);
        const std::string png =
            EncodeSpoolPng({image.constBits(), image.width(), image.height(), image.bytesPerLine(), 7874}, c.strips);
        QImage back;
        ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
        ASSERT_EQ(back.size(), image.size());
        EXPECT_EQ(back.dotsPerMeterX(), 7874);
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
    }
}

// A picture of mostly one colour, as a face is, is a small file.
TEST(SpoolPngTest, AFaceOfOneColourIsSmall) {
    QImage image(1600, 650, QImage::Format_RGB32);
    image.fill(Qt::white);
    const std::string png = EncodeSpoolPng({image.constBits(), image.width(), image.height(), image.bytesPerLine(), 0});
    EXPECT_LT(png.size(), 40'000u);
}

TEST(SpoolPngTest, APictureWithoutPixelsIsRefused) {
    EXPECT_THROW(EncodeSpoolPng({}), std::runtime_error);
    const std::uint32_t pixel = 0xffffffff;
    EXPECT_THROW(EncodeSpoolPng({reinterpret_cast<const std::uint8_t*>(&pixel), 2, 1, 4, 0}), std::runtime_error);
}

}  // namespace
}  // namespace qor::platform
