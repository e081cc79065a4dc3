/*
 * Fills a MessageBoxRequest and hands it to win32::showMessageBox, with the text taken from the
 * string table or from a format. An answer of 0 means the box was not shown, and the low-memory
 * box follows. That one uses the texts KeepLowMemoryMessages copied into gLow, so call it at
 * start-up, while memory is still there. The caption and owner set here are shared by all numbered
 * messages.
 */
#include "services/messages.h"

#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Kept from start-up so that the low-memory boxes need no allocation.
struct LowMemory {
    char caption[64] = "";
    char corruption[256] = "";
    char plain[256] = "";
    bool kept = false;
} gLow;

char gCaption[64] = "";
void* gOwner = nullptr;

// Null becomes an empty text, and a longer one is cut: 64 bytes hold 63 characters and the
// terminator.
void copyCut(char* to, std::size_t size, const char* from) {
    std::snprintf(to, size, "%s", from ? from : "");
}

int showNumbered(unsigned flags, int id, va_list args) {
    char text[400];
    const std::string& format = win32::loadString(id);
    std::vsnprintf(text, sizeof text, format.c_str(), args);
    win32::MessageBoxRequest request;
    request.owner = gOwner;
    request.caption = gCaption;
    request.text = text;
    request.flags = flags | win32::MB_SYSTEMMODAL;
    request.stringId = id;
    int answer = win32::showMessageBox(request);
    // showLow ignores the answer of its own box, so a second failure ends there instead of
    // recursing.
    if (answer == 0) ShowLowMemory();
    return answer;
}

// `text` counts only once the texts are kept; before that `id` picks the string. No owner is set.
void showLow(const char* text, int id) {
    // Only the kept texts: allocation may fail here. Before they are kept,
    // the string table is asked.
    win32::MessageBoxRequest request;
    request.caption = gLow.kept ? gLow.caption : gCaption;
    request.text = gLow.kept ? text : win32::loadString(id);
    request.flags = win32::MB_OK | win32::MB_ICONHAND | win32::MB_SYSTEMMODAL;
    request.stringId = id;
    win32::showMessageBox(request);
}

}  // namespace

int ShowWarning(const char* format, ...) {
    char text[300];
    va_list args;
    va_start(args, format);
    // A null format leaves this empty text in the box.
    text[0] = '\0';
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    win32::MessageBoxRequest request;
    request.caption = win32::loadString(ids::kWarningCaption);
    request.text = text;
    request.flags = win32::MB_OK | win32::MB_ICONEXCLAMATION | win32::MB_SYSTEMMODAL;
    int answer = win32::showMessageBox(request);
    if (answer == 0) ShowLowMemory();
    return answer;
}

int ShowStringMessage(int id, ...) {
    va_list args;
    va_start(args, id);
    int answer = showNumbered(win32::MB_OK | win32::MB_ICONEXCLAMATION, id, args);
    va_end(args);
    return answer;
}

int AskStringMessage(unsigned flags, int id, ...) {
    va_list args;
    va_start(args, id);
    int answer = showNumbered(flags, id, args);
    va_end(args);
    return answer;
}

void ShowLowMemoryCorruption() {
    showLow(gLow.corruption, ids::kLowMemoryCorruption);
}
void ShowLowMemory() {
    showLow(gLow.plain, ids::kLowMemory);
}

// The strings run against the kinds: 1 gives 467, 4 gives 464, and 0 or an unknown kind gives 463.
std::string MathKindName(int kind) {
    switch (kind) {
        case 1:
            return win32::loadString(467);
        case 2:
            return win32::loadString(466);
        case 3:
            return win32::loadString(465);
        case 4:
            return win32::loadString(464);
        default:
            return win32::loadString(463);
    }
}

void ShowMathError(int kind) {
    // A named copy, so that the characters c_str() points to outlive the formatting.
    std::string name = MathKindName(kind);
    ShowStringMessage(ids::kMathError, name.c_str());
}

void KeepLowMemoryMessages(const char* caption) {
    copyCut(gLow.caption, sizeof gLow.caption, caption);
    copyCut(gLow.corruption, sizeof gLow.corruption,
            win32::loadString(ids::kLowMemoryCorruption).c_str());
    copyCut(gLow.plain, sizeof gLow.plain, win32::loadString(ids::kLowMemory).c_str());
    // Set last, so that showLow turns to the copies only when all three are filled.
    gLow.kept = true;
}

void FreeLowMemoryMessages() {
    // Clears `kept` too, so later low-memory boxes load their strings again.
    gLow = LowMemory{};
}

void SetMessageCaption(const char* title) {
    copyCut(gCaption, sizeof gCaption, title);
}
const char* GetMessageCaption() {
    return gCaption;
}
void SetMessageOwner(void* owner) {
    gOwner = owner;
}
void* GetMessageOwner() {
    return gOwner;
}
