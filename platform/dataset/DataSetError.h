#pragma once
// The one exception type of the dataset engine.

#include <stdexcept>

namespace qor::platform {

class DataSetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qor::platform
