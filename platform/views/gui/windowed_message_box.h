#pragma once

#include "platform/win32/message_box.h"

// The windowed form of the message boxes: a modal box with the caption,
// icon, buttons and default button of the request, over its owner window
// (a VWindow*, or none). The program installs it at start-up.
class WindowedMessageBox : public win32::MessageBoxBackend {
  public:
    int show(const win32::MessageBoxRequest& request) override;

    // Installs the windowed form as the message-box backend.
    static void install();
};
