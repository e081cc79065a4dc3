#include "app/app_main.h"

#include "app/conversation_link.h"
#include "app/main_frame.h"
#include "app/image_resolutions.h"
#include "app/xq_view.h"
#include "exchange/dxf_file_reader.h"
#include "features/world_object.h"
#include "imaging/chip_cache.h"
#include "imaging/photo_cd_resolutions.h"
#include "marking/display_bitmaps.h"
#include "planning/plg_file_reader.h"
#include "platform/help/help_viewer.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/fpe.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/progress_monitor.h"
#include "services/work_reporter.h"
#include "windows/progress_windows.h"

#include <exception>
#include <memory>
#include <string>

void InstallProgramHelp() {
    HelpViewer::installLoopHelp(
        [](int context) { return win32::loadString(context); },
        [](const std::string& file) { ShowStringMessage(ids::kHelpFileMissing, file.c_str()); });
}

int AppMain(int argc, char** argv) {
    VNotifier* notifier = VNotifier::instance();
    std::string lastResort = win32::loadString(377);
    if (lastResort.empty()) lastResort = "Uncaught %s exception in main";

    int exitCode = 0;
    Preferences settings(win32::loadString(1039).c_str());
    Preferences* previousSettings = Preferences::Install(&settings);
    std::unique_ptr<XqView> view;
    std::unique_ptr<ProgressWindows> progressWindows;
    ImageResolutions resolutions;
    try {
        InstallFpeHandler();
        InstallProgramHelp();
        // While a chip is made, the user's input is swallowed.
        notifier->setInputHook([] { return ChipCache::IsSwallowingInput() != 0; });
        // The images ask which PhotoCD resolution to use through its dialog.
        PhotoCDResolutions::Install(&resolutions);
        // The world object reads PLG and DXF shapes through the import readers.
        WorldObject::SetShapeReaders(&PlgFileReader::ReadInto, &DXFFileReader::ReadInto);
        view = std::make_unique<XqView>();
        view->SetupUI();
        KeepLowMemoryMessages(view->GetAppTitle().c_str());
        progressWindows = std::make_unique<ProgressWindows>(view->Frame());
        // The model and processing show their busy state and messages here.
        WorkReporter::Install(view->Frame());
        ProgressMonitor::Global().SetAppView(progressWindows.get());
        if (argc >= 2) view->OpenStartupArgument(argv[1]);
        // Other programs may talk to us from here on; without a session bus,
        // or with another instance answering, the program runs without.
        view->GetConversation()->Start();
        SetMessageOwner(static_cast<VWindow*>(view->Frame()));
        view->ShowWithSplash();
        // The overlay symbols in every colour, before the first photo window.
        DisplayBitmaps::Global().LoadSymbols();
        notifier->run();
    } catch (const std::exception& e) {
        ShowWarning(lastResort.c_str(), XqView::ExceptionName(e).c_str());
        exitCode = 1;
    }
    SetMessageOwner(nullptr);
    notifier->setHelpOpener(nullptr);
    HelpViewer::closeViewer();
    WorkReporter::Install(nullptr);
    notifier->setInputHook(nullptr);
    view.reset();
    ProgressMonitor::Global().SetAppView(nullptr);
    progressWindows.reset();
    PhotoCDResolutions::Install(nullptr);
    Preferences::Install(previousSettings);
    FreeLowMemoryMessages();
    return exitCode;
}
