#pragma once

// Boxes for the user: numbered messages from the string table, warnings from
// literal formats, the low-memory boxes and the math-error box. All are
// system-modal and go through the platform's message-box interface.

#include <string>

// Formats printf-style (at most 299 characters) into a warning box captioned
// string 364 ("Warning"); when the box cannot be shown, the low-memory box.
// Returns the answer.
int ShowWarning(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Loads string `id`, formats it printf-style with the arguments (at most 399
// characters) and shows it in a warning box captioned with the main window's
// title, owned by the main view once it exists; when the box cannot be
// shown, the low-memory box. Returns the answer (IDOK).
int ShowStringMessage(int id, ...);

// As ShowStringMessage with the buttons and icon of `flags` (win32 MB_...);
// for the questions (Yes/No/Cancel, ...). Returns the answer, 0 when the box
// could not be shown (the low-memory box was shown instead).
int AskStringMessage(unsigned flags, int id, ...);

// The boxes of low memory: kept caption, string 442 or 443, error icon.
void ShowLowMemoryCorruption();
void ShowLowMemory();

// String 528 with the name of the kind (1 invalid number, 2 overflow,
// 3 underflow, 4 divide by zero, other unknown).
void ShowMathError(int kind);
// The name of a math kind (strings 463 to 467).
std::string MathKindName(int kind);

// At start-up: takes over the caption and loads strings 442 and 443 once.
void KeepLowMemoryMessages(const char* caption);
void FreeLowMemoryMessages();

// The caption of numbered messages (the main window's title, at most 63
// characters) and their owner window (opaque; null for none).
void SetMessageCaption(const char* title);
const char* GetMessageCaption();
void SetMessageOwner(void* owner);
void* GetMessageOwner();
