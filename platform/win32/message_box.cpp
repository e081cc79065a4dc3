/*
 * Routes each message box request to one replaceable backend and returns the identifier of the
 * chosen button. Without an installed backend, a console one prints the request to stderr and
 * answers with the default button, never waiting for input. The scripted backend answers from
 * prepared rules and records what it was shown. Scope objects install a backend and put the
 * earlier one back when they end.
 */
#include "platform/win32/message_box.h"

#include <cstdio>

namespace win32 {

std::vector<int> messageBoxButtons(unsigned flags) {
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        default:
            return {IDOK};
    }
}

int defaultMessageBoxAnswer(unsigned flags) {
    std::vector<int> buttons = messageBoxButtons(flags);
    // The default-button bits, shifted down, are a zero-based index: with MB_YESNO, 0x100 gives 1
    // and so IDNO. An index past the last button, such as 2 here, falls back to the first, IDYES.
    std::size_t index = (flags & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

const char* messageBoxAnswerName(int answer) {
    switch (answer) {
        case IDOK:
            return "OK";
        case IDCANCEL:
            return "Cancel";
        case IDABORT:
            return "Abort";
        case IDRETRY:
            return "Retry";
        case IDIGNORE:
            return "Ignore";
        case IDYES:
            return "Yes";
        case IDNO:
            return "No";
        default:
            return "none";
    }
}

int ConsoleMessageBox::show(const MessageBoxRequest& request) {
    int answer = defaultMessageBoxAnswer(request.flags);
    std::fprintf(stderr, "%s: %s [%s]\n", request.caption.c_str(), request.text.c_str(),
                 messageBoxAnswerName(answer));
    std::fflush(stderr);
    return answer;
}

// Finds the rule with this id and text or adds an empty one, so repeated calls for the same key
// queue further answers on a single rule.
ScriptedMessageBox::Rule& ScriptedMessageBox::rule(int stringId, const std::string& text) {
    for (Rule& r : rules_)
        if (r.stringId == stringId && r.text == text) return r;
    rules_.push_back(Rule{stringId, text, {}, 0});
    return rules_.back();
}

void ScriptedMessageBox::answerString(int stringId, int answer) {
    rule(stringId, {}).answers.push_back(answer);
}

void ScriptedMessageBox::answerText(const std::string& textPart, int answer) {
    rule(0, textPart).answers.push_back(answer);
}

// Needs a rule with at least one answer. The last one is never used up: with IDRETRY and IDCANCEL
// queued, the first box gets IDRETRY and every later one IDCANCEL.
int ScriptedMessageBox::take(Rule& r) {
    int answer = r.answers[r.next];
    if (r.next + 1 < r.answers.size()) ++r.next;
    return answer;
}

// A rule for the string id wins over a rule for part of the text; within each kind the rule added
// first wins. With no match, a non-zero fallback_ is used, then the default button.
int ScriptedMessageBox::show(const MessageBoxRequest& request) {
    if (look_) look_(request);
    // A negative value marks a request as still unanswered through the steps below.
    int answer = -1;
    if (request.stringId)
        for (Rule& r : rules_)
            if (r.stringId == request.stringId && r.text.empty() && !r.answers.empty()) {
                answer = take(r);
                break;
            }
    if (answer < 0)
        for (Rule& r : rules_)
            if (r.stringId == 0 && !r.text.empty() && !r.answers.empty() &&
                request.text.find(r.text) != std::string::npos) {
                answer = take(r);
                break;
            }
    if (answer < 0) answer = fallback_ ? fallback_ : defaultMessageBoxAnswer(request.flags);
    shown_.push_back(Shown{request, answer});
    return answer;
}

int ScriptedMessageBox::countString(int stringId) const {
    int n = 0;
    for (const Shown& s : shown_)
        if (s.request.stringId == stringId) ++n;
    return n;
}

namespace {
std::unique_ptr<MessageBoxBackend>& installed() {
    static std::unique_ptr<MessageBoxBackend> backend;
    return backend;
}
}  // namespace

// The console backend is a static of its own, so the reference stays valid even when nothing is
// installed.
MessageBoxBackend& messageBoxBackend() {
    static ConsoleMessageBox console;
    return installed() ? *installed() : console;
}

// Ownership passes both ways: the caller receives the earlier backend, and installing null brings
// the console back.
std::unique_ptr<MessageBoxBackend> setMessageBoxBackend(
    std::unique_ptr<MessageBoxBackend> backend) {
    std::unique_ptr<MessageBoxBackend> previous = std::move(installed());
    installed() = std::move(backend);
    return previous;
}

// current_ takes the raw pointer before the body moves the backend away, after which the parameter
// is null.
ScopedMessageBoxBackend::ScopedMessageBoxBackend(std::unique_ptr<MessageBoxBackend> backend)
    : current_(backend.get()) {
    previous_ = setMessageBoxBackend(std::move(backend));
}

// Nested scopes must end in reverse order, or an outer backend would be restored out of turn. The
// backend being replaced is destroyed here, as the returned pointer is dropped.
ScopedMessageBoxBackend::~ScopedMessageBoxBackend() {
    setMessageBoxBackend(std::move(previous_));
}

// script_ only points at the object that scope_ hands over for ownership, and it must be
// initialized before scope_, which reads it.
ScopedScriptedMessageBox::ScopedScriptedMessageBox()
    : script_(new ScriptedMessageBox()), scope_(std::unique_ptr<MessageBoxBackend>(script_)) {}

int showMessageBox(const MessageBoxRequest& request) {
    return messageBoxBackend().show(request);
}

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned flags) {
    MessageBoxRequest request;
    request.owner = owner;
    // A std::string must not be built from a null pointer, so null becomes empty text.
    request.text = text ? text : "";
    request.caption = caption ? caption : "";
    request.flags = flags;
    return showMessageBox(request);
}

}  // namespace win32
