#pragma once

// The program's current directory: where file choosers start and where
// names without a directory are taken from. It is kept here instead of in
// the process, whose working directory never changes, so that a relative
// path handed to a library always means what it meant at start-up.

#include <string>

namespace win32 {

// The current directory, absolute and without a trailing '/' (except the
// root); the process's working directory until one is set.
std::string currentDirectory();

// Makes an existing directory current (a relative one is taken from the
// current directory); false, and nothing changes, when it is not one.
bool setCurrentDirectory(const std::string& directory);

// Makes the directory of a file current (a relative path, as the process
// takes it, made absolute); false when it is not an existing directory.
bool setCurrentDirectoryOf(const std::string& file);

// The path with a relative one taken from the current directory; an empty
// path names the current directory itself.
std::string pathInCurrentDirectory(const std::string& path);

}  // namespace win32
