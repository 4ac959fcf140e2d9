#pragma once
// Pictures into an image control: the plain bytes of an enciphered picture,
// already deciphered, or a plain picture file. Both raise std::runtime_error
// naming the file when the bytes are no picture Qt can read.

#include <string>
#include <string_view>

class QLabel;

namespace qor::platform {

void ImageLoadEncryptedPIC(QLabel& image, std::string_view plainBytes, const std::string& path);
void ImageLoadPictureFile(QLabel& image, const std::string& path);

}  // namespace qor::platform
