/*
 * Shows a picture in a QLabel, either from bytes that are already deciphered or from a picture
 * file path. Both routes go through one helper that refuses bytes Qt cannot decode.
 */
#include "ImageLoadEncryptedPIC.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <stdexcept>

namespace qor::platform {

namespace {

// A null QImage means Qt could not decode the data. The label then keeps its old pixmap, and the
// error message ends with the given path.
void Show(QLabel& image, const QImage& picture, const std::string& path) {
    if (picture.isNull()) throw std::runtime_error("无法识别的图片格式: " + path);
    image.setPixmap(QPixmap::fromImage(picture));
}

}  // namespace

void ImageLoadEncryptedPIC(QLabel& image, std::string_view plainBytes, const std::string& path) {
    QImage picture;
    picture.loadFromData(reinterpret_cast<const uchar*>(plainBytes.data()), static_cast<int>(plainBytes.size()));
    Show(image, picture, path);
}

void ImageLoadPictureFile(QLabel& image, const std::string& path) {
    Show(image, QImage(QString::fromStdString(path)), path);
}

}  // namespace qor::platform
