// The main view's Help menu, and the help contexts of its menu items and
// ribbon buttons.

#include "app/xq_view.h"

#include "app/about_dlg.h"
#include "app/command_table.h"
#include "app/main_frame.h"
#include "app/vantl_ui.h"
#include "app/ui_manager.h"
#include "platform/views/gui/v_menu_bar.h"
#include "platform/views/gui/v_menu_item.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "windows/button_ribbon.h"
#include "windows/help.h"

#include <span>

// Answers the help commands and gives menu items and ribbon buttons their help topics.
// HelpCommands supplies the table that ties command ids to handlers. The topics, tutorials and
// search handlers differ only in what they pass to OpenHelp, which runs the chosen Help page.
// SetMenuHelpContexts stands apart from that path: it writes to controls that must already exist
// when it is called.
std::span<const XqView::CommandHandler> XqView::HelpCommands() {
    static const CommandHandler commands[] = {
        {ids::kCmdHelpTopics, &XqView::HelpTopics},
        {ids::kCmdTutorials, &XqView::Tutorials},
        {ids::kCmdAbout, &XqView::About},
    };
    return commands;
}

// Help is a temporary that lives until the call of page on it has returned. A CMemoryException
// from building it or from the page ends in the low-memory message; other exceptions reach the
// caller.
int XqView::OpenHelp(int tutorial, void (Help::*page)()) {
    try {
        (Help(frame.get(), tutorial).*page)();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::HelpTopics() {
    return OpenHelp(0, &Help::Contents);
}

int XqView::Tutorials() {
    return OpenHelp(1, &Help::Contents);
}

int XqView::HelpSearch() {
    return OpenHelp(0, &Help::Search);
}

int XqView::About() {
    AboutDlg about(frame.get(), Format(322, GetAppTitle()).c_str());
    return 1;
}

void XqView::SetMenuHelpContexts() {
    // The topic of a command is that of the dialog or window it opens; the
    // other commands have none and F1 on them opens the contents.
    struct Topic {
        int command;
        int keyword;
    };
    // One row per command: rows are applied in order, so a second row for a command would
    // overwrite the first. A keyword may repeat, as kHelpPointAudit does.
    static const Topic topics[] = {
        {ids::kCmdNewProject, ids::kHelpProjectInformation},
        {ids::kCmdProjectInformation, ids::kHelpProjectInformation},
        {ids::kCmdPhotographImport, ids::kHelpPhotoImport},
        {ids::kCmdOpenPhotographs, ids::kHelpProjectPhotographs},
        {ids::kCmdCameras, ids::kHelpProjectCameras},
        {ids::kCmdExportModel, ids::kHelpModelExport},
        {ids::kCmdObjectProperties, ids::kHelpObjectProperties},
        {ids::kCmdMarkControlPoints, ids::kControlPointsHelp},
        {ids::kCmdMarkFiducials, ids::kFiducialMarkingHelp},
        {ids::kCmdImageEnhance, ids::kHelpEnhance},
        {ids::kCmdResidualDisplay, ids::kHelpResidualDisplay},
        {ids::kCmdPointAuditSelected, ids::kHelpPointAudit},
        {ids::kCmdPointAuditAll, ids::kHelpPointAudit},
        {ids::kCmdWeldUnreferenced, ids::kWeldHelp},
        {ids::kCmdProcess, ids::kHelpProcessingSteps},
        {ids::kCmdAudit, ids::kHelpAudit},
        {ids::kCmdScaleRotate, ids::kHelpScaleRotate},
        {ids::kCmdMeasure, ids::kHelpMeasure},
        {ids::kCmdOpenTableViewer, ids::kHelpTableViewer},
    };
    UIManager* ui = uiManager ? uiManager->GetUIManager() : nullptr;
    if (!ui) return;
    VMenuBar* menu = ui->GetMenu();
    ButtonRibbon* ribbon = ui->GetRibbon();
    // Menu and ribbon are tested apart, so one may be null and the other still gets its topics.
    // Button i must belong to cmd::kRibbon[i], as one index serves both; the search runs on after
    // a match, so a command with two buttons gets both set.
    for (const auto& [command, keyword] : topics) {
        if (VMenuItem* item = menu ? menu->findItem(command) : nullptr)
            item->setHelpContext(keyword);
        // The ribbon's button of the command, for a click in help mode.
        for (int i = 0; ribbon && i < cmd::kNumButtons; ++i)
            if (cmd::kRibbon[i].command == command)
                if (auto* button = dynamic_cast<VWindow*>(ribbon->GetButtons().idAt(i)))
                    button->setHelpContext(keyword);
    }
}
