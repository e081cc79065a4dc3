/*
 * Reads and writes typed settings as text in a profile file. The typed getters go through Read,
 * which hands back the stored text for them to convert, and the typed setters format their value
 * and pass it to PutString. The path is worked out afresh on each access, so a changed file name
 * or environment variable takes effect at the next read or write. A store needs a file name before
 * its first access.
 */
#include "services/preferences.h"

#include "platform/win32/profile.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

VANTREL_DEFINE_CLASS(Preferences, VObject)

namespace {

const char* sectionOrGeneral(const char* section) {
    return section ? section : "General";
}

// Like atoi, with values beyond an int held at its limits.
int toInt(const std::string& text) {
    errno = 0;
    // Beyond its own range strtoll stops at the limits of long long, so the checks below catch
    // those values too: 99999999999 gives 2147483647, and text without a leading number gives 0.
    long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return int(n);
}

// Not owned and not deleted here: a store has to stay alive until another one, or null, is
// installed in its place.
Preferences* installed = nullptr;

int colourComponent(int n) {
    if (n < 0) return 0;
    return n >= 256 ? 255 : n;
}

}  // namespace

Preferences& Preferences::Global() {
    if (installed) return *installed;
    static Preferences own(win32::hasString(ids::kSettingsFileName)
                               ? win32::loadString(ids::kSettingsFileName).c_str()
                               : "vtrl3.ini");
    return own;
}

Preferences* Preferences::Install(Preferences* preferences) {
    Preferences* previous = installed;
    installed = preferences;
    return previous;
}

void Preferences::SetFile(const char* fileName) {
    fileName_ = fileName ? fileName : "";
}

std::string Preferences::GetPath() const {
    std::string name = fileName_.str();
    // Only a bare name can be redirected by the variable; if that is unset or empty, the profile
    // path is used.
    if (name.find('/') == std::string::npos) {
        const char* chosen = std::getenv("VANTREL_INI");
        if (chosen && *chosen) return chosen;
    }
    return win32::profilePath(name);
}

// Leaves value untouched when it returns false, so the getters can tell a missing entry from one
// that is present but empty.
bool Preferences::Read(const char* key, const char* section, std::string& value) const {
    if (fileName_.empty()) AssertionFailure("prefFile", __FILE__, __LINE__);
    if (!key) return false;
    std::optional<std::string> read =
        win32::readProfileString(GetPath(), sectionOrGeneral(section), key);
    if (!read) return false;
    value = std::move(*read);
    return true;
}

VString Preferences::GetString(const char* key, const char* defaultValue,
                               const char* section) const {
    std::string value;
    if (Read(key, section, value)) return VString(value);
    return VString(defaultValue ? defaultValue : "");
}

void Preferences::GetString(VString& value, const char* key, const char* defaultValue,
                            const char* section) const {
    value = GetString(key, defaultValue, section);
}

int Preferences::GetInt(const char* key, int defaultValue, const char* section) const {
    std::string value;
    return Read(key, section, value) ? toInt(value) : defaultValue;
}

double Preferences::GetReal(const char* key, double defaultValue, const char* section) const {
    // The default is given back as it is, not through its "%lf" text, which
    // would turn small defaults into 0.
    std::string value;
    return Read(key, section, value) ? std::atof(value.c_str()) : defaultValue;
}

VColor Preferences::GetColor(const char* key, const VColor& defaultColor,
                             const char* section) const {
    std::string value;
    if (!Read(key, section, value)) return defaultColor;
    // The nine digits fit an int and are split by thousands: 255128000 gives 255, 128 and 0, while
    // a short 7 gives 0, 0 and 7.
    int n = toInt(value);
    return VColor(colourComponent(n / 1000000 % 1000), colourComponent(n / 1000 % 1000),
                  colourComponent(n % 1000));
}

bool Preferences::PutString(const char* key, const char* value, const char* section) {
    if (fileName_.empty()) AssertionFailure("prefFile", __FILE__, __LINE__);
    if (!key) return false;
    const std::string path = GetPath();
    bool ok = win32::writeProfileString(path, sectionOrGeneral(section), key, value ? value : "");
    // The flush of the platform's cached copy.
    win32::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    return ok;
}

bool Preferences::PutInt(const char* key, int value, const char* section) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return PutString(key, text, section);
}

bool Preferences::PutReal(const char* key, double value, const char* section) {
    // The largest double has 309 digits before the point; with sign, point, six decimals and
    // terminator that makes 318 characters.
    char text[400];
    std::snprintf(text, sizeof text, "%lf", value);
    return PutString(key, text, section);
}
