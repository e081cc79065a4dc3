// The main view's Help menu.

#include "app/xq_view.h"

#include "app/about_dlg.h"
#include "app/main_frame.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "windows/help.h"

#include <span>

std::span<const XqView::CommandHandler> XqView::HelpCommands() {
    static const CommandHandler commands[] = {
        {ids::kCmdHelpTopics, &XqView::HelpTopics},
        {ids::kCmdTutorials, &XqView::Tutorials},
        {ids::kCmdAbout, &XqView::About},
    };
    return commands;
}

int XqView::HelpTopics() {
    try {
        Help(frame.get(), 0).Contents();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::Tutorials() {
    try {
        Help(frame.get(), 1).Contents();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::About() {
    AboutDlg about(frame.get(), Format(322, GetAppTitle()).c_str());
    return 1;
}

int XqView::HelpSearch() {
    try {
        Help(frame.get(), 0).Search();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}
