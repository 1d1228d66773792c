/*
 * Walks the text from front to back and builds a new string, deciding at each position between
 * plain ASCII, one whole UTF-8 character, or bytes to escape. The UTF-8 check looks only at the
 * bytes from the current position on, so no state carries over between characters.
 */
#include "log/printable_text.h"

#include <cstdio>

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    // Room for the backslash, the x, two digits and the closing NUL; an unsigned char never needs
    // a third digit.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character at text[at], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
    // C0 and C1 could only begin overlong forms, so they fall through to 0, as does a lone
    // continuation byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a character cut off at the end is never read past it.
    if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuation(byte(i))) return 0;
    return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7F) {
            AppendEscaped(out, byte);
            ++at;
            continue;
        }
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        const std::size_t length = Utf8Length(text, at);
        // U+0080 .. U+009F are control characters too, which terminals obey.
        const bool control =
            length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (length == 0 || control) {
            // Malformed input gives up one byte only, and the next is judged afresh: E6 41 becomes
            // \xE6A.
            for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i)
                AppendEscaped(out, static_cast<unsigned char>(text[at + i]));
            at += length == 0 ? 1 : length;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}
