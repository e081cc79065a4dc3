#pragma once

#include <memory>
#include <string>

#include "platform/views/gui/v_font.h"
#include "platform/views/gui/v_view.h"

class StatusContents;
class VTimer;

// The main window's status line, 20 pixels high along the bottom of its
// client area. It draws the texts of one contents object at a time and, when
// the setting [General] StatusBarTimer is 1 or more, a stopwatch at its
// right end ticking at that interval in milliseconds.
class StatusBar : public VView {
    VANTREL_CLASS(StatusBar)

  public:
    static constexpr int kHeight = 20;
    // Where the frame's status texts start, as a text contents' do.
    static constexpr int kFrameTextPosition = 13;

    StatusBar();
    explicit StatusBar(VWindow* parent);
    ~StatusBar() override;

    // Follows the parent's size, then has the contents rebuild their texts.
    void ParentResized();
    // Shown from now on (not owned); the bar becomes their listener.
    void SetContents(StatusContents* contents);
    StatusContents* GetContents() const { return contents_; }
    // Redraws the texts of the contents.
    void ContentsChanged();

    int erase() override;
    int paint() override;

    // The stopwatch shared by the program: its interval (0 when there is
    // none), ticks so far and the text last drawn.
    static int StopwatchInterval();
    static int StopwatchTicks();
    static const std::string& StopwatchText();

    // The frame's status text (a ribbon button's help), shown in place of
    // the contents until it is cleared with an empty text.
    void ShowFrameText(const std::string& text);
    const std::string& FrameText() const { return frameText_; }

  private:
    void DrawTexts();
    void StartStopwatch();
    void Tick();

    VFont font_;
    StatusContents* contents_ = nullptr;
    std::string frameText_;
};

VANTREL_CLASS_RECORD(StatusBar);
