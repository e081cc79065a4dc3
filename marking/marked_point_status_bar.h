#pragma once

#include "platform/views/v_string.h"
#include "windows/status_contents.h"

class MarkedPoint;
class Project;

// The status line of a pressed mark: its point id, position, residual
// against the projection of its point, tightness and photograph count,
// rebuilt whenever the mark changes.
class MarkedPointStatusBar : public StatusContents {
    VANTREL_CLASS(MarkedPointStatusBar)

  public:
    static constexpr int kPosition = 13;

    MarkedPointStatusBar() = default;
    MarkedPointStatusBar(MarkedPoint* mark, Project* project);

    void SetMark(MarkedPoint* mark);
    MarkedPoint* GetMark() const { return mark; }
    void RebuildTexts() override;
    // The text as the line shows it.
    VString GetText();

  private:
    void Watch();

    VString format;
    MarkedPoint* mark = nullptr;
    Project* project = nullptr;
};

VANTREL_CLASS_RECORD(MarkedPointStatusBar);
