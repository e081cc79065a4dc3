/*
 * Turns arbitrary names into ones a model format accepts and keeps them apart. Legal walks the
 * text character by character, puts each one to the byte test of its rule, and patches the start
 * for VRML. Unique numbers what Legal returns until it is absent from used_, so its answer depends
 * on the calls made before.
 */
#include "exchange/export_names.h"

#include <cstring>

namespace {

bool ForbiddenInVrml(unsigned char c) {
    // The first test also has to catch the zero byte, which strchr would find as the end of the
    // list. Bytes from 0x80 up pass.
    return c <= 0x20 || c == 0x7f || std::strchr("\"'#,.[]\\{}", c) != nullptr;
}

bool ForbiddenInDxf(unsigned char c) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return !alnum && c != '$' && c != '-' && c != '_';
}

bool Forbidden(ExportNames::Rule rule, unsigned char c) {
    switch (rule) {
        case ExportNames::kVrml:
            return ForbiddenInVrml(c);
        case ExportNames::kDxf:
            return ForbiddenInDxf(c);
        default:
            return c <= 0x20 || c == 0x7f;
    }
}

// The bytes of the character that starts at `at`: a whole UTF-8 sequence,
// or one byte.
std::size_t CharacterLength(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF8   ? 4
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC0 && lead < 0xE0 ? 2
                                                             : 1;
    // A sequence cut off by the end of the text counts as single bytes, which keeps text[at + k]
    // below in range.
    if (at + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 1;
    return length;
}

}  // namespace

std::string ExportNames::Legal(const std::string& name) const {
    std::string out;
    out.reserve(name.size() + 1);
    // One forbidden character, however many bytes it takes, is one "_".
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = CharacterLength(name, at);
        if (Forbidden(rule_, static_cast<unsigned char>(name[at])))
            out += '_';
        else
            out.append(name, at, length);
        at += length;
    }
    if (out.empty()) return "_";
    if (rule_ == kVrml) {
        const char first = out[0];
        if ((first >= '0' && first <= '9') || first == '+' || first == '-') out.insert(0, "_");
    }
    return out;
}

std::string ExportNames::Unique(const std::string& name) {
    const std::string legal = Legal(name);
    std::string candidate = legal;
    // The number goes on the legal name, not on the last candidate: a third "Wood" becomes
    // "Wood_3", not "Wood_2_3".
    for (int n = 2; used_.count(candidate); ++n) candidate = legal + "_" + std::to_string(n);
    used_.insert(candidate);
    return candidate;
}
