#pragma once
// Exceptions raised by the base library and the code over it. Each carries
// the system's own message text, which screens show as it stands.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace qor {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operator context text could not be read, or a value would break it.
class ContextError : public Error {
public:
    using Error::Error;
};

// A package could not be loaded or is not in the manager's list; Detail()
// holds the loader's own explanation when there is one.
class PackageError : public Error {
public:
    explicit PackageError(const std::string& message, std::string detail = {})
        : Error(message), detail_(std::move(detail)) {}
    const std::string& Detail() const { return detail_; }

private:
    std::string detail_;
};

// Text that is not a number, date or amount where one is expected.
class ConvertError : public Error {
public:
    using Error::Error;
};

// Bytes that cannot be carried from one code page to another.
class CodecError : public Error {
public:
    CodecError(const std::string& message, std::size_t offset) : Error(message), offset_(offset) {}
    // Offset of the first byte that failed, in the input text.
    std::size_t Offset() const { return offset_; }

private:
    std::size_t offset_;
};

}  // namespace qor
