/*
 * Checks the conversions between UTF-8 and UTF-16 with one table for each direction, covering
 * surrogate pairs, malformed input and embedded NUL characters.
 */
#include "StringUtils.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

TEST(StringUtils, Utf8ToUtf16)
{
    struct Row
    {
        const char* name;
        // The s suffix on the NUL row keeps all five characters, so it is the conversion that must
        // stop after ab. Literals are split after hex escapes because a following a or b would be
        // read as another hex digit.
        std::string utf8;
        std::wstring utf16;
    };
    // clang-format off
    const Row rows[] = {
        {"empty", "", L""},
        {"ascii", "scene", L"scene"},
        {"accented", "\xc4\x8d" "aj", L"\x010d" L"aj"},
        {"stopsAtNul", "ab\0cd"s, L"ab"},
        {"beyondTheBasicPlaneIsAPair", "\xf0\x9f\x98\x80", {wchar_t(0xD83D), wchar_t(0xDE00)}},
        {"malformedIsReplaced", "a\xff" "b", L"a\xFFFD" L"b"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ConvertFromUtf8ToUtf16(row.utf8), row.utf16);
    }
}

TEST(StringUtils, Utf16ToUtf8)
{
    struct Row
    {
        const char* name;
        // U+1F600 less 0x10000 is 0xF600, which splits into 0xD800 + 0x3D and 0xDC00 + 0x200, the
        // pair D83D DE00; in the wrong order each half gets its own replacement character.
        std::wstring utf16;
        std::string utf8;
    };
    // clang-format off
    const Row rows[] = {
        {"empty", L"", ""},
        {"accented", L"\x010d" L"aj", "\xc4\x8d" "aj"},
        {"stopsAtNul", L"ab\0cd"s, "ab"},
        {"pairBecomesFourBytes", {wchar_t(0xD83D), wchar_t(0xDE00)}, "\xf0\x9f\x98\x80"},
        {"loneSurrogateIsReplaced", {L'a', wchar_t(0xD83D), L'b'}, "a\xef\xbf\xbd" "b"},
        {"reversedPairIsReplaced", {wchar_t(0xDE00), wchar_t(0xD83D)}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {"notACodeUnit", {L'a', wchar_t(0x1F600)}, "a\xef\xbf\xbd"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ConvertFromUtf16ToUtf8(row.utf16), row.utf8);
    }
}
