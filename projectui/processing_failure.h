#pragma once

// The Processing Failed box: orientation or processing did not succeed;
// offers the troubleshooting help. Runs modally inside its constructor.

#include "windows/oru_dialog.h"

#include <memory>

class VButton;

class ProcessingFailure : public OruDialog {
    VANTREL_CLASS(ProcessingFailure)

  public:
    ProcessingFailure();
    explicit ProcessingFailure(VWindow* parent);
    ~ProcessingFailure() override;
    int close() override;

  private:
    std::unique_ptr<VButton> closeButton, helpButton;
};

VANTREL_CLASS_RECORD(ProcessingFailure);
