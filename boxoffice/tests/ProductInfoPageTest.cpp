// The address of a performance's introduction and what the form makes of it.

#include "ProductInfoPage.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

TEST(ProductInfoAddressTest, BlankHttpAndPrefixed) {
    EXPECT_EQ(ProductInfoAddress(""), "about:blank");
    EXPECT_EQ(ProductInfoAddress("http://www.orient-theatre.invalid/a"), "http://www.orient-theatre.invalid/a");
    EXPECT_EQ(ProductInfoAddress("https://www.orient-theatre.invalid/a"), "https://www.orient-theatre.invalid/a");
    EXPECT_EQ(ProductInfoAddress("HTTP://X.CN"), "HTTP://X.CN");
    EXPECT_EQ(ProductInfoAddress("www.orient-theatre.invalid/a"), "http://www.orient-theatre.invalid/a");
    // Any other scheme becomes part of an http address, never an address of its own.
    EXPECT_EQ(ProductInfoAddress("file:///etc/passwd"), "http://file:///etc/passwd");
    EXPECT_EQ(ProductInfoAddress("javascript:alert(1)"), "http://javascript:alert(1)");
}

// Whitespace-only fields count as blank, and surrounding spaces are trimmed before the address is
// built. Markup is classed as Html and other text as Text, line breaks included; both get an empty
// address.
TEST(ProductInfoPageTest, ClassifiesTheField) {
    struct Case {
        std::string field;
        TProductInfoPageKind kind;
        std::string address;
    } cases[] = {
        {"", TProductInfoPageKind::Blank, "about:blank"},
        {"   ", TProductInfoPageKind::Blank, "about:blank"},
        {"www.x.cn/show", TProductInfoPageKind::Web, "http://www.x.cn/show"},
        {" https://x.cn ", TProductInfoPageKind::Web, "https://x.cn"},
        {"mailto:a@b.cn", TProductInfoPageKind::Web, "http://mailto:a@b.cn"},
        {"<p>剧情简介</p>", TProductInfoPageKind::Html, ""},
        {"威尔第 三幕歌剧", TProductInfoPageKind::Text, ""},
        {"第一行\r\n第二行", TProductInfoPageKind::Text, ""},
    };
    for (const Case& c : cases) {
        const TProductInfoPage page = ProductInfoPageOf(c.field);
        EXPECT_EQ(page.Kind, c.kind) << c.field;
        EXPECT_EQ(page.Address, c.address) << c.field;
        // Content is checked only for Html and Text pages, where it must equal the untrimmed
        // field.
        if (c.kind == TProductInfoPageKind::Html || c.kind == TProductInfoPageKind::Text) {
            EXPECT_EQ(page.Content, c.field);
        }
    }
}

}  // namespace
}  // namespace qor
