#include <gtest/gtest.h>

#include <string>

#include "SameSecret.h"

namespace qor::platform {
namespace {

// Card numbers and hashes compare whole, case counts, and nothing stored matches nothing.
TEST(SameSecretTest, ComparesWholeTexts) {
    const struct {
        const char* given;
        const char* expected;
        bool same;
    } cases[] = {{"e10adc3949ba59abbe56e057f20f883e", "e10adc3949ba59abbe56e057f20f883e", true},
                 {"e10adc3949ba59abbe56e057f20f883f", "e10adc3949ba59abbe56e057f20f883e", false},
                 {"E10adc3949ba59abbe56e057f20f883e", "e10adc3949ba59abbe56e057f20f883e", false},
                 {"80000001", "800000011", false},
                 {"800000011", "80000001", false},
                 {"abc", "abd", false},
                 {"", "80000001", false},
                 {"a", "", false},
                 {"", "", false}};
    for (const auto& c : cases) EXPECT_EQ(SameSecret(c.given, c.expected), c.same) << c.given << " / " << c.expected;
}

// A byte that is zero in one text is not taken for the end of it.
TEST(SameSecretTest, EmbeddedZeroBytesCount) {
    const std::string a("ab\0c", 4), b("ab\0d", 4), c("ab", 2);
    EXPECT_FALSE(SameSecret(a, b));
    EXPECT_FALSE(SameSecret(a, c));
    EXPECT_TRUE(SameSecret(a, std::string("ab\0c", 4)));
}

}  // namespace
}  // namespace qor::platform
