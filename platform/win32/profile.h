#pragma once

// Profile files: text files of [sections] whose lines hold key=value.
// Sections and keys are matched without regard to ASCII case; a key is the
// text before the first '=' with blanks trimmed, so keys may hold blanks,
// parentheses and commas ("AckDDECommands(0,1)"). Values are trimmed, and
// one pair of enclosing quotes is dropped. Lines starting with ';' or '#' are
// comments. A write changes only the line of its key (or adds one) and keeps
// every other byte of the file; it goes through a temporary file in the same
// folder that is renamed over the target, so a failed write leaves the
// previous file as it was. A read parses the file again only when it changed
// on disk (its size, inode or modification time differ, or it was changed
// too recently for the file system's clock to tell); a write of ours is
// seen by the next read at once, so there is no cache to flush. Reads may
// come from several threads.

#include <optional>
#include <string>
#include <vector>

namespace win32 {

// The folder that holds profile files named without a folder (the stand-in
// for the Windows directory): $XDG_CONFIG_HOME when set and absolute, else
// ~/.config. No trailing '/'.
std::string profileDirectory();

// The path of a profile file: a name holding a '/' is used as it stands, a
// bare name lies in profileDirectory().
std::string profilePath(const std::string& fileName);

// The value of the key, or nothing when the file, the section or the key is
// missing (a key present with an empty value gives an empty text).
std::optional<std::string> readProfileString(const std::string& path, const std::string& section,
                                             const std::string& key);

// The keys of a section in file order, and the section names of the file.
std::vector<std::string> profileKeys(const std::string& path, const std::string& section);
std::vector<std::string> profileSections(const std::string& path);

// Writes key=value into the section, creating the section, the file and its
// folder when missing. A null value removes the key; a null key removes the
// whole section. False when the file could not be read or written, or when a
// name or value would not survive the round trip (a line break in any of
// them, '=' in a key, ']' in a section, a key starting with '[', ';' or '#').
bool writeProfileString(const std::string& path, const std::string& section, const char* key,
                        const char* value);

// The Win32 forms, over the functions above.
//
// GetPrivateProfileStringA copies the value (or the default when the key is
// missing) into the buffer, cut to bufferSize - 1 characters, and returns
// the number of characters copied. A null key lists the keys of the section
// and a null section lists the section names, each followed by a NUL, the
// list ended by a second NUL.
int GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                             char* buffer, int bufferSize, const char* fileName);

// Writes as writeProfileString does. A call with every argument null but the
// file name flushes the cache and always succeeds (there is no cache).
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);

}  // namespace win32
