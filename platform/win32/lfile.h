#pragma once

// Unbuffered file handles behind the buffered file stream: create, open by
// access, read, write, seek, close. A handle is a small int, -1 on failure.

#include <functional>

namespace win32 {

enum FileAccess { OF_READ = 0, OF_WRITE = 1, OF_READWRITE = 2 };
enum SeekOrigin { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };

constexpr int HFILE_ERROR = -1;

// Creates (or truncates) a file for writing.
int _lcreat(const char* path, int attributes = 0);
// Opens an existing file with OF_READ, OF_WRITE or OF_READWRITE.
int _lopen(const char* path, int access);
// Returns the count read, 0 at the end, -1 on failure.
int _lread(int handle, void* buffer, int count);
// Returns the count written, -1 on failure.
int _lwrite(int handle, const void* buffer, int count);
// Returns the new offset, -1 on failure.
long _llseek(int handle, long offset, int origin);
// Returns 0, or -1 on failure.
int _lclose(int handle);
// Sets the file's length (cuts or extends with zeros); false on failure.
bool _lsetsize(int handle, long size);

// Observes every _lwrite (handle, count asked, count written): tests see the
// blocks in which data reach the file. Returns the previous observer.
using WriteObserver = std::function<void(int handle, int count, int written)>;
WriteObserver setWriteObserver(WriteObserver observer);

// Makes the next `count` calls of _lwrite fail (tests of a full disk).
void failNextWrites(int count);

}  // namespace win32
