/*
 * Checks that Md5Hex returns the lowercase hexadecimal digest of fixed inputs: the empty string,
 * one letter, a short phrase and an 80-digit string.
 */
#include "Digest.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(Md5HexTest, KnownDigests) {
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("a"), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(Md5Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
              "57edf4a22be3c955ac49da2e2107b67a");
}

}  // namespace
}  // namespace qor
