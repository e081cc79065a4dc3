/*
 * Runs a project's integrity check, asks the user about repair when it fails, and logs each pass
 * that has something to tell. CheckAndRepair drives RunPass once without repair, then twice with
 * it if the user agrees. RunPass collects text lines in a report, counts them by first letter and
 * passes the report to AppendToLog, which writes the lines and frees them. A sound first check
 * skips both the log and the boxes.
 */
#include "model/consistency_check.h"

#include "model/project.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/messages.h"
#include "services/preferences.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

VANTREL_DEFINE_CLASS(ConsistencyCheck, VObject)

namespace {

// The arguments must match the loaded string's format in number and type, so strings go in as
// c_str(). Text beyond 1023 characters is cut.
std::string Format(int stringId, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, stringId);
    std::vsnprintf(buffer, sizeof buffer, win32::loadString(stringId).c_str(), args);
    va_end(args);
    return buffer;
}

int ShowBox(void* owner, const std::string& text, const std::string& caption, unsigned flags,
            int stringId) {
    win32::MessageBoxRequest request;
    request.owner = owner;
    request.caption = caption;
    request.text = text;
    request.flags = flags;
    request.stringId = stringId;
    return win32::showMessageBox(request);
}

}  // namespace

std::string ConsistencyCheck::LogDirectory() {
    return Preferences::Global().GetString("path", "", "General").str();
}

std::string ConsistencyCheck::LogPath() {
    return LogDirectory() + "/checklog.txt";
}

int ConsistencyCheck::CheckAndRepair() {
    if (!project) return 1;
    const std::string caption = win32::loadString(710);
    const std::string logPath = LogPath();

    int errors = 0;
    int repairs = 0;
    if (RunPass(0, 0, errors, repairs) == 1) return 1;

    std::string question = Format(708, errors, logPath.c_str());
    if (question.size() > 199) question.resize(199);
    int answer =
        ShowBox(window, question, caption,
                win32::MB_YESNOCANCEL | win32::MB_ICONQUESTION | win32::MB_SYSTEMMODAL, 708);
    // An answer of 0, Win32's result for a box that failed, stops the caller just as Cancel does.
    if (answer == win32::IDCANCEL || answer == 0) return 0;
    if (answer == win32::IDNO) return 1;

    int total = 0;
    int result = 0;
    // Both attempts run even if the first succeeds. Repairs add up while errors and result are
    // overwritten: repairs of 3 then 1 and errors of 2 then 0 give a total of 4 with 0 errors
    // left.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        if (ChangeAgent* agent = project->GetChangeAgent()) agent->Commit();
        int attemptRepairs = 0;
        result = RunPass(1, attempt, errors, attemptRepairs);
        total += attemptRepairs;
    }
    if (result == 1)
        ShowBox(window, Format(709, total, logPath.c_str()), caption,
                win32::MB_OK | win32::MB_SYSTEMMODAL, 709);
    else
        ShowBox(window, Format(711, total, errors, logPath.c_str()), caption,
                win32::MB_OK | win32::MB_SYSTEMMODAL, 711);
    return 1;
}

int ConsistencyCheck::RunPass(int repair, int attempt, int& errors, int& repairs) {
    VANTREL_ASSERT(project);
    std::time_t now = std::time(nullptr);
    char timeText[32] = {};
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(timeText, sizeof timeText, "%a %b %d %H:%M:%S %Y", &local);

    VOrdCollect report;
    const char* description = project->GetDescription()->gs();
    if (repair)
        report.add(new VString(Format(797, timeText, attempt, description).c_str()));
    else
        report.add(new VString(Format(795, timeText, description).c_str()));

    int result = project->CheckIntegrity(&report, repair);
    // Only a sound check leaves without logging; a successful repair pass still writes its block.
    if (!repair && result == 1) {
        report.freeAll();
        errors = repairs = 0;
        return 1;
    }
    errors = 0;
    repairs = 0;
    // The header is already in the report and is examined too, so its text must not begin with 'e'
    // or 'r'. The outcome line is added after the count.
    for (VObject* o : report) {
        char first = static_cast<VString*>(o)->at(0);
        if (first == 'e') ++errors;
        if (first == 'r') ++repairs;
    }
    std::string outcome = win32::loadString(result == 1 ? 798 : 799);
    report.add(new VString(Format(repair ? 800 : 801, outcome.c_str()).c_str()));
    // Empties the report, so the lines must be counted before this call.
    AppendToLog(&report);
    return result;
}

void ConsistencyCheck::AppendToLog(VOrdCollect* report) {
    if (!report || report->count() == 0) return;
    // Without a configured folder the log goes to the current directory,
    // the project file's after an open or save.
    std::string directory = LogDirectory();
    std::string path = directory.empty() ? win32::pathInCurrentDirectory("checklog.txt")
                                         : directory + "/checklog.txt";
    // Append mode keeps earlier blocks, and binary mode writes the line ends exactly as built
    // below.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        ShowWarning(win32::loadString(796).c_str(), directory.c_str(), "/checklog.txt");
        report->freeAll();
        return;
    }
    for (VObject* o : *report) {
        auto* line = static_cast<VString*>(o);
        // The log is a text file: CR LF ends every line, also inside one.
        std::string text;
        for (char c : line->view()) {
            // A line "a\nb" is written as "a\r\nb\r\n".
            if (c == '\n') text += '\r';
            text += c;
        }
        text += "\r\n";
        std::fwrite(text.data(), 1, text.size(), file);
    }
    std::fclose(file);
    report->freeAll();
}
