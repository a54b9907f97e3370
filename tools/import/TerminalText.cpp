#include "TerminalText.h"

#include <cstdio>

namespace importer {

namespace {

// Length of the well-formed UTF-8 sequence at the start of text, or 0.
size_t utf8Length(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned min = 0;
    unsigned value = 0;
    // Lead bytes C0, C1 and F5 to FF are refused outright, as is a continuation byte met first.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    // Overlong forms, values past U+10FFFF and surrogates fail: E0 80 80 decodes to 0, which is
    // below 0x800.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string printableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    char escape[8];
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text[0]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            text.remove_prefix(1);
            continue;
        }
        if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
            text.remove_prefix(1);
            continue;
        }
        // Bytes below 0x80 that reach this point are C0 controls or DEL, so ESC becomes \x1b.
        const size_t length = c >= 0x80 ? utf8Length(text) : 0;
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(c));
            out += escape;
            text.remove_prefix(1);
            continue;
        }
        // U+0080..U+009F are C1 controls (CSI among them), encoded as C2 80..C2 9F.
        if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(static_cast<unsigned char>(text[1])));
            out += escape;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

} // namespace importer
