#pragma once

// The program's resources: every embedded resource script, parsed on first
// use, and access to strings by number, dialog templates, menus, accelerator
// tables and image files by name.

#include "platform/win32/rc_script.h"

#include <string>
#include <string_view>

namespace win32 {

// All embedded scripts, parsed once (on the first call). A malformed script
// throws rc::RcError (file and line) on every call; call it at start-up to
// report it. The lookups below still serve what the other scripts hold.
const rc::Script& resourceScripts();

// The text of the string with this number; an empty text when there is none.
const std::string& loadString(int id);
// Whether a string with this number exists.
bool hasString(int id);
// The string copied into the buffer (cut at bufferSize - 1); returns its
// length, 0 when absent.
int LoadStringA(int id, char* buffer, int bufferSize);

const rc::Dialog* findDialog(std::string_view name);
const rc::Menu* findMenu(std::string_view name);
const rc::AcceleratorTable* findAccelerators(std::string_view name);
// The image named by a BITMAP, CURSOR or ICON line (type "BITMAP", ...).
const rc::ImageResource* findImage(std::string_view type, std::string_view name);
// The bytes of an embedded file (relative to resources/); false when absent.
bool embeddedBytes(std::string_view fileName, const unsigned char*& data, std::size_t& size);
// The bytes of the image resource of that type ("BITMAP", ...) and name: the
// file its script line names, else the embedded image file of that base
// name (any case); false when there is none.
bool imageResourceBytes(std::string_view type, std::string_view name, const unsigned char*& data,
                        std::size_t& size);

// For tests: parse these scripts instead of the embedded ones until reset.
void overrideResourceScripts(const rc::Script* script);

}  // namespace win32
