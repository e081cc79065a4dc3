#include "exchange/export_names.h"

#include <cstring>

namespace {

bool ForbiddenInVrml(unsigned char c) {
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

}  // namespace

std::string ExportNames::Legal(const std::string& name) const {
    std::string out;
    out.reserve(name.size() + 1);
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        const bool bad = Forbidden(rule_, c);
        out += bad ? '_' : ch;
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
    for (int n = 2; used_.count(candidate); ++n) candidate = legal + "_" + std::to_string(n);
    used_.insert(candidate);
    return candidate;
}
