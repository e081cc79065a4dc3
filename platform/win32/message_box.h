#pragma once

// Message boxes. Every box of the program goes through MessageBoxA, which
// hands it to the installed backend: the console form (the default: the text
// on standard error, the default button as the answer), the scripted form for
// tests (answers given in advance, a record of every box), or the windowed
// form that the windows layer installs.

#include <memory>
#include <functional>
#include <string>
#include <vector>

namespace win32 {

// Button sets, icons, default button and modality, as the flags word of a box.
enum MessageBoxFlags : unsigned {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_TYPEMASK = 0x000F,
    MB_ICONHAND = 0x0010,  // error
    MB_ICONERROR = 0x0010,
    MB_ICONSTOP = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,  // warning
    MB_ICONWARNING = 0x0030,
    MB_ICONASTERISK = 0x0040,  // information
    MB_ICONINFORMATION = 0x0040,
    MB_ICONMASK = 0x00F0,
    MB_DEFBUTTON1 = 0x0000,
    MB_DEFBUTTON2 = 0x0100,
    MB_DEFBUTTON3 = 0x0200,
    MB_DEFMASK = 0x0F00,
    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
};

// Answers. 0 means the box could not be shown.
enum MessageBoxAnswer : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// One box as it is asked for.
struct MessageBoxRequest {
    void* owner = nullptr;  // the owner window (opaque), null for none
    std::string caption;
    std::string text;
    unsigned flags = MB_OK;
    int stringId = 0;  // the string-table number of a numbered message, else 0
};

// The buttons of a flags word, in order, as answers (MB_YESNO: IDYES, IDNO).
std::vector<int> messageBoxButtons(unsigned flags);
// The answer of the default button of a flags word.
int defaultMessageBoxAnswer(unsigned flags);
// "OK", "Cancel", "Yes", ... for an answer.
const char* messageBoxAnswerName(int answer);

class MessageBoxBackend {
  public:
    virtual ~MessageBoxBackend() = default;
    // Shows the box and returns the answer, or 0 when it cannot be shown.
    virtual int show(const MessageBoxRequest& request) = 0;
};

// The text on standard error ("caption: text"), the default button's answer.
class ConsoleMessageBox : public MessageBoxBackend {
  public:
    int show(const MessageBoxRequest& request) override;
};

// For tests: answers given in advance by string number or by text, tried in
// that order; a box that matches none gets the default button's answer (or
// the fallback answer when one is set). Every box shown is recorded.
class ScriptedMessageBox : public MessageBoxBackend {
  public:
    struct Shown {
        MessageBoxRequest request;
        int answer = 0;
    };

    // Answer every box of string number id with this answer (0: the box
    // "cannot be shown"). Answers queued for the same key are used in turn;
    // the last one stays.
    void answerString(int stringId, int answer);
    // Answer every box whose text contains this text.
    void answerText(const std::string& textPart, int answer);
    // The answer of boxes that match nothing (0 = the default button).
    void setFallback(int answer) { fallback_ = answer; }
    // Called with each box as it is shown, before it is answered: a test
    // looks at the windows behind the box while it is up.
    void whileShown(std::function<void(const MessageBoxRequest&)> look) { look_ = std::move(look); }

    int show(const MessageBoxRequest& request) override;

    const std::vector<Shown>& shown() const { return shown_; }
    const Shown* last() const { return shown_.empty() ? nullptr : &shown_.back(); }
    // How many boxes of this string number were shown.
    int countString(int stringId) const;
    void clear() { shown_.clear(); }

  private:
    struct Rule {
        int stringId = 0;
        std::string text;
        std::vector<int> answers;
        std::size_t next = 0;
    };
    Rule& rule(int stringId, const std::string& text);
    static int take(Rule& rule);

    std::vector<Rule> rules_;
    std::vector<Shown> shown_;
    int fallback_ = 0;
    std::function<void(const MessageBoxRequest&)> look_;
};

// The installed backend (the console form when none was installed).
MessageBoxBackend& messageBoxBackend();
// Installs a backend (null: back to the console form); returns the previous
// one that was installed, if any.
std::unique_ptr<MessageBoxBackend> setMessageBoxBackend(std::unique_ptr<MessageBoxBackend> backend);

// Installs a backend for a scope (tests) and puts the previous one back.
class ScopedMessageBoxBackend {
  public:
    explicit ScopedMessageBoxBackend(std::unique_ptr<MessageBoxBackend> backend);
    ~ScopedMessageBoxBackend();
    ScopedMessageBoxBackend(const ScopedMessageBoxBackend&) = delete;
    ScopedMessageBoxBackend& operator=(const ScopedMessageBoxBackend&) = delete;
    MessageBoxBackend& backend() { return *current_; }

  private:
    MessageBoxBackend* current_;
    std::unique_ptr<MessageBoxBackend> previous_;
};

// A scripted backend installed for a scope.
class ScopedScriptedMessageBox {
  public:
    ScopedScriptedMessageBox();
    ScriptedMessageBox& script() { return *script_; }
    ScriptedMessageBox* operator->() { return script_; }

  private:
    ScriptedMessageBox* script_;
    ScopedMessageBoxBackend scope_;
};

// Shows a box through the installed backend.
int showMessageBox(const MessageBoxRequest& request);
int MessageBoxA(void* owner, const char* text, const char* caption, unsigned flags);

}  // namespace win32
