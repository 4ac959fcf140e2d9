/*
 * Qt-backed tests of the picture loaders. The plain demo .png and the deciphered .pic must show
 * identical 400 by 300 images. Bytes that are no picture raise std::runtime_error naming the file
 * and leave the label without a pixmap.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "Crypt.h"
#include "ImageLoadEncryptedPIC.h"
#include "QtTestApp.h"

namespace qor::platform {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ImageLoadTest : public ::testing::Test {
protected:
    // A QLabel needs an application object, so one is set up once for the whole suite.
    static void SetUpTestSuite() { testing::EnsureApplication(); }
};

TEST_F(ImageLoadTest, ThePlainAndTheDecipheredPictureShowTheSameImage) {
    const std::string plainPath = QOR_DEMO_IMAGES_DIR "/hall_plan.png";
    const std::string encPath = QOR_DEMO_IMAGES_DIR "/hall_plan.pic";
    QLabel plain, deciphered;
    ImageLoadPictureFile(plain, plainPath);
    ImageLoadEncryptedPIC(deciphered, TCrypt::DecryptStream(ReadFile(encPath)), encPath);
    const QImage a = plain.pixmap().toImage(), b = deciphered.pixmap().toImage();
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), QSize(400, 300));
    EXPECT_EQ(a, b);
}

TEST_F(ImageLoadTest, BytesThatAreNoPictureRaiseNamingTheFile) {
    QLabel image;
    try {
        ImageLoadEncryptedPIC(image, "no picture", "images/x.pic");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("images/x.pic"), std::string::npos);
    }
    // The enciphered file itself is no picture to Qt.
    EXPECT_THROW(ImageLoadPictureFile(image, QOR_DEMO_IMAGES_DIR "/hall_plan.pic"), std::runtime_error);
    // Both failed loads left the label's pixmap unset, so a refused picture does not replace an
    // old one.
    EXPECT_TRUE(image.pixmap().isNull());
}

}  // namespace
}  // namespace qor::platform
