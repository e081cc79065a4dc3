// The vantrel program.
#include "app/appmain.h"
#include "platform/views/gui/vnotifier.h"
#include "platform/views/gui/windowedmsgbox.h"

int main(int argc, char** argv) {
    VNotifier::startup(argc, argv);
    VNotifier::instance();
    WindowedMessageBox::install();
    return AppMain(argc, argv);
}
