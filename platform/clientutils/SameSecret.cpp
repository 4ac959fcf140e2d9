#include "SameSecret.h"

#include <algorithm>

namespace qor::platform {

bool SameSecret(std::string_view given, std::string_view expected) {
    const std::size_t n = std::max(given.size(), expected.size());
    // volatile: the loop is not cut short once a difference is known.
    volatile unsigned char diff = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        const unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
        diff = static_cast<unsigned char>(diff | (a ^ b));
    }
    return diff == 0 && !given.empty() && !expected.empty();
}

}  // namespace qor::platform
