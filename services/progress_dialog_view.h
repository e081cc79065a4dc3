#pragma once

// What the progress monitor drives of the progress dialog: one row per
// running task (rows 0 to 3 drawn; a percent for a row of 4 or more
// advances the dialog's overflow indicator). The windows layer's progress
// dialog implements it; it calls back ProgressMonitor::OnQuit, OnHelp and
// PumpMessages (the latter again and again while paused).

class ProgressDialogView {
  public:
    virtual ~ProgressDialogView() = default;

    // Every row empty; the title set to row 0's (empty) label.
    virtual void ResetRows() = 0;
    virtual void SetRowLabel(int row, const char* text) = 0;
    virtual void SetRowSteps(int row, int steps) = 0;
    virtual void SetRowPercent(int row, float percent) = 0;
    virtual void ClearRow(int row) = 0;

    virtual void ShowDialog() = 0;
    // Hides the dialog; this also ends a pause.
    virtual void HideDialog() = 0;
    // Disabled while the Quit question is asked.
    virtual void EnableDialog(bool enable) = 0;
};
