/*
 * Opens the help viewer for an owner window. The constructor settles the file name, and the topic,
 * contents and search calls each hand it to HelpViewer::show, turning a false result into message
 * 369.
 */
#include "windows/help.h"

#include "platform/help/help_viewer.h"
#include "platform/win32/resources.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/preferences.h"

VANTREL_DEFINE_CLASS(Help, VObject)

namespace {
void reportMissing(const VString& file) {
    ShowStringMessage(369, file.c_str());
}
}  // namespace

Help::Help() = default;

Help::Help(VWindow* owner, int tutorial) : owner_(owner) {
    // The program's one settings store.
    const Preferences& prefs = Preferences::Global();
    // Read once here, so a changed setting reaches only Help objects built afterwards.
    fileName_ = tutorial ? prefs.GetString("tutorHelpfile", "tutors.hlp", "General")
                         : prefs.GetString("helpfile", "vtrl.hlp", "General");
}

void Help::ShowKey(int stringId) {
    const std::string& keyword = win32::loadString(stringId);
    // Returns before the owner is checked, so an empty keyword passes even without an owner.
    if (keyword.empty()) return;
    VWindow* win = owner_;
    VANTREL_ASSERT(win);
    if (!HelpViewer::show(win, fileName_.str(), HelpViewer::key, keyword)) reportMissing(fileName_);
}

void Help::Contents() {
    VWindow* win = owner_;
    VANTREL_ASSERT(win);
    if (!HelpViewer::show(win, fileName_.str(), HelpViewer::contents, "")) reportMissing(fileName_);
}

void Help::Search() {
    VWindow* win = owner_;
    VANTREL_ASSERT(win);
    if (!HelpViewer::show(win, fileName_.str(), HelpViewer::partialKey, ""))
        reportMissing(fileName_);
}
