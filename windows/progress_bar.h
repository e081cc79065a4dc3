#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_rect.h"
#include "services/progress_bar_view.h"

class ProgressMonitor;
class VButton;

// The processing bar graph: one bar per iteration of a long computation on
// a logarithmic scale (the total error of each adjustment pass), series
// separated by grey bars. It can be closed only once the computation has
// ended or was quit; closing hides it and clears its history.
class ProgressBar : public VDialog, public ProgressBarView {
    VANTREL_CLASS(ProgressBar)

  public:
    static constexpr int kCapacity = 30;

    ProgressBar();
    ProgressBar(VWindow* parent, ProgressMonitor* monitor);
    // Tells the monitor, which then lets go of it.
    ~ProgressBar() override;

    // ProgressBarView
    void SetTitle(const char* name) override;
    void AddValue(double value) override;
    void NewSeries() override;
    void EnableClose() override;
    void RequestClose() override { CloseGraph(); }

    // The Close button and the close box: hides and resets when closable,
    // else says why it cannot be closed.
    void CloseGraph();
    int close() override;
    int paint() override;
    int resized(int w, int h) override;

    // Called from the destructor in place of telling the monitor (the
    // owner of a handle learns that the window went).
    void SetDestroyedCallback(std::function<void()> f) { destroyed_ = std::move(f); }

    int IsClosable() const { return closable_; }
    double MaxValue() const { return maxValue_; }
    // The history: values >= 0, -1 for a series separator.
    std::vector<double> History() const;
    const std::string& Title() const { return title_; }
    VRect PlotRect() const { return plotRect_; }
    // The height in pixels of a value's bar in a plot of that height.
    static int BarHeight(double value, double maxValue, int plotHeight);
    // The text of the value area: "k: value" of the last value, or empty.
    std::string ValueText() const;

  private:
    void Append(double v);
    void ComputeLayout();
    void Reset();

    ProgressMonitor* monitor_ = nullptr;
    VButton* closeButton_ = nullptr;
    int closable_ = 0;
    VRect zeroRect_;
    VRect maxRect_;
    std::unique_ptr<VBrush> brush_;
    double maxValue_ = -1.0;
    int count_ = 0;
    int capacity_ = 0;
    std::unique_ptr<double[]> prevValues_;
    VRect valueRect_;
    VRect plotRect_;
    std::string title_;
    std::function<void()> destroyed_;
};

VANTREL_CLASS_RECORD(ProgressBar);
