#pragma once

// What the progress monitor drives of the processing bar graph, which plots
// one value per iteration of a computation. The windows layer's bar graph
// implements it and calls ProgressMonitor::ForgetBarGraph when destroyed.

class ProgressBarView {
  public:
    virtual ~ProgressBarView() = default;

    // Titles the graph after the value's name.
    virtual void SetTitle(const char* name) = 0;
    virtual void AddValue(double value) = 0;
    // A new value object: a new series (not closable while it runs).
    virtual void NewSeries() = 0;
    // The computation ended or was quit: the user may close the graph.
    virtual void EnableClose() = 0;
    // A close request as if the user had closed it (closes only when closable).
    virtual void RequestClose() = 0;
};
