/*
 * Checks that Variant converts values sent by scripts to integers and strings, that a failed
 * conversion leaves the output as it was, and that Bstr keeps embedded nul characters and gives up
 * its pointer when moved.
 */
#include "framework/Com.h"

#include <gtest/gtest.h>

TEST(Automation, VariantsCoerceWhatScriptsSend)
{
    LONG n = 0;
    EXPECT_TRUE(Variant::Int2(-3).ToInt(n));
    EXPECT_EQ(n, -3);
    EXPECT_TRUE(Variant::String(L"123").ToInt(n));
    EXPECT_EQ(n, 123);
    EXPECT_FALSE(Variant::String(L"x").ToInt(n));
    // The failed parse of "x" leaves n at 123, the value from the call before.
    EXPECT_EQ(n, 123);

    std::wstring s;
    EXPECT_TRUE(Variant::Int4(77).ToString(s));
    EXPECT_EQ(s, L"77");
    EXPECT_TRUE(Variant::Bool(true).ToInt(n));
    EXPECT_EQ(n, -1) << "VARIANT_TRUE converts to -1; callers test non-zero";
}

TEST(Automation, BstrKeepsEmbeddedNulsAndMovesOwnership)
{
    Bstr a(std::wstring_view(L"a\0b", 3));
    EXPECT_EQ(a.str(), std::wstring(L"a\0b", 3));
    Bstr b(std::move(a));
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.str().size(), 3u);
    EXPECT_EQ(Bstr().str(), L"");
}
