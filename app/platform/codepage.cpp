/*
 * Converts text between UTF-8 and Windows-1252. Encoding decodes one UTF-8 character at a time
 * with decodeUtf8 and maps it to a byte with encodeChar. toCp1252 then fails the whole text on the
 * first miss, while toCp1252Lossy writes '?' instead. Decoding maps each byte straight to a
 * character and re-encodes it with appendUtf8. Both directions share kHigh, so every byte that
 * fromCp1252 converts comes back as the same byte through toCp1252.
 */
#include "platform/codepage.h"

#include <array>
#include <cstdint>

namespace vantrel {

namespace {

// Characters of the bytes 80..9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Characters below 0x80 and from A0 to FF are the byte of the same number. Anything else is looked
// up in kHigh, whose index plus 0x80 is the byte: the entry at kHigh[3] becomes byte 0x83. A
// character found in neither place has no byte.
std::optional<uint8_t> encodeChar(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<uint8_t>(c);
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<uint8_t>(0x80 + i);
    return std::nullopt;
}

// One UTF-8 character from `text` at `pos`; advances `pos` by its length, or
// by one byte and answers nullopt when the bytes there are malformed.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // The lead byte's high bits give the length and its low bits start the value. minimum rejects
    // overlong forms: C0 80 decodes to 0, which is below 0x80, and is refused.
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is malformed. Only one byte is skipped, so the
    // following continuation bytes each fail on their own and the lossy caller writes one '?' per
    // byte.
    if (pos + static_cast<size_t>(length) > text.size()) {
        ++pos;
        return std::nullopt;
    }
    for (int i = 1; i < length; ++i) {
        const uint8_t next = byte(pos + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Values above U+10FFFF and the surrogate range D800..DFFF are not characters.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += static_cast<size_t>(length);
    return c;
}

// Three bytes at most are enough for every character fromCp1252 passes: Latin-1 below 0x100 and
// kHigh entries, all below 0x10000.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::optional<std::string> toCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // pos is advanced inside decodeUtf8, never here.
    for (size_t pos = 0; pos < utf8.size();) {
        const auto c = decodeUtf8(utf8, pos);
        if (!c)
            return std::nullopt;
        const auto b = encodeChar(*c);
        if (!b)
            return std::nullopt;
        out += static_cast<char>(*b);
    }
    return out;
}

std::string toCp1252Lossy(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const auto c = decodeUtf8(utf8, pos);
        // A character Windows-1252 lacks and a malformed byte both give '?'.
        const auto b = c ? encodeChar(*c) : std::nullopt;
        out += b ? static_cast<char>(*b) : '?';
    }
    return out;
}

std::string fromCp1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        // Only 80..9F need the table; every other byte is the character of the same number.
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t{b});
    }
    return out;
}

} // namespace vantrel
