// The vantrel program.
#include "app/app_main.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/windowed_message_box.h"

int main(int argc, char** argv) {
    VNotifier::startup(argc, argv);
    VNotifier::instance();
    // Installed before AppMain, so that messages raised during its start already find them.
    WindowedMessageBox::install();
    return AppMain(argc, argv);
}
