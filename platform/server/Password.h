#pragma once
// Operators' passwords as salted PBKDF2-HMAC-SHA256 hashes, stored as the text
// "pbkdf2-sha256$iterations$salt-hex$hash-hex".

#include <string>

namespace qor::platform {

constexpr int kPasswordIterations = 200000;
constexpr int kPasswordMinIterations = 100000;

// The fewest characters (not bytes) of a password that is set.
constexpr int kPasswordMinLength = 8;
// ServerError unless `password` may be set: at least kPasswordMinLength characters.
void CheckNewPassword(const std::string& password);

// A new hash with a fresh 16-byte random salt. An empty password is refused.
std::string HashPassword(const std::string& password, int iterations = kPasswordIterations);

// True when `password` gives `stored`; compares in constant time. A stored
// text that is not a hash of ours (or too weak) never matches.
bool VerifyPassword(const std::string& password, const std::string& stored);

}  // namespace qor::platform
