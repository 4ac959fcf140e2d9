/*
 * Checks two helpers of the fake HTTP peer: DecodeForm, which turns a form body back into ordered
 * name and value pairs, and FakeRequest's header and field lookups.
 */
#include "FakePeer.h"

#include <gtest/gtest.h>

namespace qor::platform::testing {
namespace {

TEST(DecodeFormTest, DecodesFieldsInOrder) {
    // '+' decodes to a blank, escapes with hex in either case become bytes, a name without '='
    // gets an empty value and only the first '=' splits.
    const std::pair<std::string, NameValues> cases[] = {
        {"", {}},
        {"b=2&a=1", {{"b", "2"}, {"a", "1"}}},
        {"a=&b", {{"a", ""}, {"b", ""}}},
        {"a+b=c+d", {{"a b", "c d"}}},
        {"x=%D6%d0%2B", {{"x", "\xD6\xD0+"}}},
        {"x=%zz%4", {{"x", "%zz%4"}}},  // broken escapes stay as sent
        {"x=a=b", {{"x", "a=b"}}},
        {"a=1&", {{"a", "1"}, {"", ""}}},  // a trailing "&" shows up
    };
    for (const auto& [body, fields] : cases) EXPECT_EQ(DecodeForm(body), fields) << body;
}

TEST(FakeRequestTest, LooksUpHeadersWithoutCaseAndFieldsExactly) {
    FakeRequest request;
    request.headers = {{"Content-Type", "text/xml"}, {"SOAPAction", "\"a\""}};
    // Duplicate names are kept: Field returns the first match, "2", and FieldNames lists all three
    // in order.
    request.form = {{"b", "2"}, {"a", ""}, {"b", "3"}};
    EXPECT_EQ(request.Header("content-type"), "text/xml");
    EXPECT_EQ(request.Header("soapaction"), "\"a\"");
    EXPECT_EQ(request.Header("Missing"), "");
    EXPECT_TRUE(request.HasField("a"));
    EXPECT_FALSE(request.HasField("A"));
    EXPECT_EQ(request.Field("b"), "2");
    EXPECT_EQ(request.FieldNames(), (std::vector<std::string>{"b", "a", "b"}));
}

}  // namespace
}  // namespace qor::platform::testing
