#pragma once
// The one comparison of secrets as stored (card numbers, password hashes), for
// the server's checks and the terminals' alike.

#include <string_view>

namespace qor::platform {

// True when the two texts are the same. Every byte of the longer one is read,
// so the time taken does not tell where they differ. Nothing matches an empty
// text, not even another empty one: an unset secret never opens anything.
bool SameSecret(std::string_view given, std::string_view expected);

}  // namespace qor::platform
