#pragma once

// The Marking Residual Display: switches the photograph windows into
// showing the residual of every mark, enlarged by a whole factor. Modeless;
// shown by its constructor.

#include "windows/oru_dialog.h"

#include <memory>

class ProcessingView;
class VButton;
class VEditLine;

class Residualdisplay : public OruDialog {
    VANTREL_CLASS(Residualdisplay)

  public:
    Residualdisplay();
    explicit Residualdisplay(ProcessingView* view);
    ~Residualdisplay() override;

    void Redisplay();
    void Close();
    int close() override;
    // The factor of a text: a decimal whole number, its magnitude; text
    // that is no number gives 0.
    static int Factor(const std::string& text);

  private:
    ProcessingView* view = nullptr;
    int closed = 0;
    std::unique_ptr<VEditLine> factorEdit;
    std::unique_ptr<VButton> redisplayButton, closeButton, helpButton;
};

VANTREL_CLASS_RECORD(Residualdisplay);
