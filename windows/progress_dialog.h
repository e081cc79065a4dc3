#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_font.h"
#include "platform/views/gui/v_rect.h"
#include "services/progress_dialog_view.h"

class ProgressMonitor;
class VButton;
class VTextBox;

// The modeless window of a busy period: one row per running task (at most
// four), each a bar that fills as the task advances with tick marks for its
// steps, and Pause/Resume, Quit and Help. While paused, the computation
// stays inside its step and the monitor's pump keeps windows served.
class ProgressDialog : public VDialog, public ProgressDialogView {
    VANTREL_CLASS(ProgressDialog)

  public:
    static constexpr int kRows = 4;

    ProgressDialog();
    // The monitor's Quit, Help and pump operations; null ones are skipped
    // (a null pump drains the event loop instead).
    ProgressDialog(VWindow* parent, ProgressMonitor* monitor, void (ProgressMonitor::*quit)(),
                   void (ProgressMonitor::*help)(), void (ProgressMonitor::*pump)());
    ~ProgressDialog() override;

    // ProgressDialogView
    void ResetRows() override;
    void SetRowLabel(int row, const char* text) override;
    void SetRowSteps(int row, int steps) override;
    void SetRowPercent(int row, float percent) override;
    void ClearRow(int row) override;
    void ShowDialog() override;
    void HideDialog() override;
    void EnableDialog(bool enable) override;

    int IsPaused() const { return paused_; }
    // Called from the destructor (the owner of a handle learns that the
    // window went with its parent).
    void SetDestroyedCallback(std::function<void()> f) { destroyed_ = std::move(f); }
    // Pause/Resume (button 101).
    void PauseResume();
    // The geometry of the rows, in client pixels.
    VRect BarRect(int row) const { return barRects_[row]; }
    VRect LabelRect(int row) const { return labelRects_[row]; }
    const VFont& LabelFont() const { return font_; }
    int LitMark() const { return litMark_; }
    bool IndicatorShown() const;

    int paint() override;
    // The close box does nothing: the monitor owns the dialog.
    int close() override { return 1; }
    int resized(int w, int h) override;

  private:
    void ComputeGeometry();
    void DrawBar(int row, float fraction);
    void DrawLabel(int row);
    // The caption: the first task's label (the program's name while it has
    // none), marked while paused.
    void ShowTitle();
    void AdvanceIndicator();
    void HideIndicator();
    void Help();

    VButton* pauseButton_ = nullptr;
    VButton* quitButton_ = nullptr;
    VButton* helpButton_ = nullptr;
    std::function<void()> pump_;
    VFont font_;
    int steps_[kRows] = {};
    std::unique_ptr<VBrush> bgBrush_;
    VRect barRects_[kRows];
    VRect labelRects_[kRows];
    std::string labels_[kRows];
    float fractions_[kRows] = {2.0f, 2.0f, 2.0f, 2.0f};
    int paused_ = 0;
    [[maybe_unused]] ProgressMonitor* monitor_ = nullptr;  // the monitor it shows
    std::function<void()> quit_;
    std::function<void()> help_;
    int litMark_ = 0;
    VTextBox* indicator_[5] = {};
    std::function<void()> destroyed_;
};

VANTREL_CLASS_RECORD(ProgressDialog);
