/*
 * Checks conversion between UTF-8 and code page 1252. The exact conversion returns an optional
 * that is empty for anything it cannot map or cannot read as UTF-8. The lossy conversion puts one
 * question mark in place of each such character. The way back turns code page bytes into UTF-8,
 * and every byte value must survive going there and back.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

TEST(Codepage, ConvertsCharactersOfTheCodePage)
{
    // Each pair is a UTF-8 input and the code page bytes it must give; plain ASCII text must pass
    // through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Oven 1", "Oven 1"},     {"\xC3\xA9", "\xE9"}, // é
        {"\xC3\xBF", "\xFF"},                           // ÿ
        {"\xC2\xA0", "\xA0"},                           // no-break space
        {"\xE2\x82\xAC", "\x80"},                       // euro sign
        {"\xE2\x80\x94", "\x97"},                       // em dash
        {"\xC5\xB8", "\x9F"},                           // Ÿ
        {"\xC2\x81", "\x81"},                           // unassigned byte, kept as its control character
    };
    // ASSERT stops at the first failed conversion, so *converted is never read from an empty
    // optional.
    for (const auto& [utf8, expected] : cases) {
        const auto converted = toCp1252(utf8);
        ASSERT_TRUE(converted.has_value()) << utf8;
        EXPECT_EQ(*converted, expected);
    }
}

TEST(Codepage, RefusesWhatDoesNotFitOrIsNotUtf8)
{
    // Malformed UTF-8 and characters with no byte in the code page both give an empty optional, so
    // the caller cannot tell one from the other.
    const char* cases[] = {
        "\xE7\x82\x89",     // a CJK character
        "\xF0\x9F\x98\x80", // outside the basic plane
        "\xC2\x80",         // U+0080 has no byte in the code page
        "\xC3",             // cut short
        "\xC0\xAF",         // overlong
        "\xED\xA0\x80",     // surrogate
        "\xFF",
    };
    for (const char* text : cases)
        EXPECT_FALSE(toCp1252(text).has_value()) << testing::PrintToString(std::string(text));
}

TEST(Codepage, LossyConversionWritesAQuestionMarkPerCharacter)
{
    // The literal is split because a hex escape takes every hex digit after it, and "b" is a hex
    // digit, so without the split the b would join the escape.
    EXPECT_EQ(toCp1252Lossy("a\xE7\x82\x89"
                            "b"),
              "a?b");
    // A four-byte sequence gives a single question mark, not four, because the replacement is made
    // per character.
    EXPECT_EQ(toCp1252Lossy("\xE2\x82\xAC\xF0\x9F\x98\x80"), "\x80?");
    EXPECT_EQ(toCp1252Lossy("x\xFFy"), "x?y");
    EXPECT_EQ(toCp1252Lossy("caf\xC3\xA9"), "caf\xE9");
}

// Every byte value from 0 to 255, zero included, goes through fromCp1252 and back through
// toCp1252, so each byte must map to a character that toCp1252 accepts.
TEST(Codepage, EveryByteReadsAndConvertsBack)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = fromCp1252(all);
    // The split before "A" has the same reason: A is a hex digit and would otherwise join the
    // escape.
    EXPECT_EQ(fromCp1252("\x80\xE9"
                         "A"),
              "\xE2\x82\xAC\xC3\xA9"
              "A");
    const auto back = toCp1252(utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

} // namespace
