// Password hashes of operators.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Password.h"

namespace qor::platform {
namespace {

// Splits on every '$' and keeps empty pieces. A text without '$' gives one part, and "a$b$" gives
// three parts, the last one empty.
std::vector<std::string> Parts(const std::string& stored) {
    std::vector<std::string> out;
    std::size_t start = 0, pos;
    while ((pos = stored.find('$', start)) != std::string::npos) {
        out.push_back(stored.substr(start, pos - start));
        start = pos + 1;
    }
    out.push_back(stored.substr(start));
    return out;
}

// True only when the text has exactly `length` characters, all digits or lowercase a to f. An
// uppercase hex digit fails.
bool LowerHex(const std::string& text, std::size_t length) {
    return text.size() == length &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(PasswordTest, HashIsSaltedPbkdf2Text) {
    const std::string a = HashPassword("售票 secret");
    const std::string b = HashPassword("售票 secret");
    const auto parts = Parts(a);
    ASSERT_EQ(parts.size(), 4u) << a;
    EXPECT_EQ(parts[0], "pbkdf2-sha256");
    EXPECT_EQ(parts[1], "200000");
    EXPECT_TRUE(LowerHex(parts[2], 32)) << a;
    EXPECT_TRUE(LowerHex(parts[3], 64)) << a;
    // Each call must pick a fresh salt, so two hashes of the same password must differ while both
    // still verify.
    EXPECT_NE(a, b) << "two hashes of one password share a salt";
    EXPECT_TRUE(VerifyPassword("售票 secret", a));
    EXPECT_TRUE(VerifyPassword("售票 secret", b));
    EXPECT_FALSE(VerifyPassword("售票 Secret", a));
    EXPECT_FALSE(VerifyPassword("", a));
    EXPECT_THROW(HashPassword(""), std::invalid_argument);
    // An empty password and an iteration count below the minimum are both refused with
    // invalid_argument.
    EXPECT_THROW(HashPassword("x", kPasswordMinIterations - 1), std::invalid_argument);
}

TEST(PasswordTest, StoredTextsThatAreNoHashOfOursNeverMatch) {
    const std::string good = HashPassword("pw", kPasswordMinIterations);
    ASSERT_TRUE(VerifyPassword("pw", good));
    const auto parts = Parts(good);
    ASSERT_EQ(parts.size(), 4u);
    const std::string& salt = parts[2];
    const std::string& hash = parts[3];
    // Each text changes one thing in a valid stored hash: the algorithm name, an iteration count
    // that is too low or not decimal, a shortened salt or hash, an extra field, a non-hex digit,
    // or a zeroed hash. Each one must fail even with the right password.
    const std::string bad[] = {
        "",
        "pw",
        "pbkdf2-sha1$100000$" + salt + "$" + hash,
        "pbkdf2-sha256$99999$" + salt + "$" + hash,    // weaker than allowed
        "pbkdf2-sha256$1e5$" + salt + "$" + hash,
        "pbkdf2-sha256$100000$" + salt.substr(2) + "$" + hash,
        "pbkdf2-sha256$100000$" + salt + "$" + hash.substr(0, 62),
        "pbkdf2-sha256$100000$" + salt + "$" + hash + "$",
        "pbkdf2-sha256$100000$" + salt + "$" + hash.substr(0, 63) + "g",
        "pbkdf2-sha256$100000$" + salt + "$" + std::string(64, '0'),
    };
    for (const auto& stored : bad) EXPECT_FALSE(VerifyPassword("pw", stored)) << stored;
}

}  // namespace
}  // namespace qor::platform
