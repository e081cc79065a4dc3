/*
 * Keeps a short history of values and draws it as bars on a logarithmic scale. AddValue and
 * NewSeries both go through Append, which stores the value or a -1 separator and invalidates the
 * window; paint then draws everything from the stored array, the maximum and the rectangles from
 * ComputeLayout. NewSeries locks the window against closing and EnableClose unlocks it, and
 * CloseGraph obeys that state whichever way the close was asked for.
 */
#include "windows/progress_bar.h"

#include <cmath>
#include <cstdio>

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_port.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/progress_monitor.h"
#include "windows/progress_colours.h"

VANTREL_DEFINE_CLASS(ProgressBar, VDialog)

namespace {

using namespace progress_colours;
const VColor kSeparator(110, 110, 110);

VRect fractionRect(double x, double y, double w, double h, int cw, int ch) {
    return VRect::fromSize(int(x * cw), int(y * ch), int(w * cw), int(h * ch));
}

void panel(VPort& port, const VRect& r) {
    port.fillRect(r, kLightGrey);
    port.bevel(r, kDarkGrey, kWhite, 1);
}

}  // namespace

ProgressBar::ProgressBar() = default;

ProgressBar::ProgressBar(VWindow* parent, ProgressMonitor* monitor)
    : VDialog("PROGRESSBAR", parent), monitor_(monitor) {
    brush_ = std::make_unique<VBrush>(kLightGrey);
    setBackground(brush_.get());
    setUnboundItemsBackground(brush_.get());
    closeButton_ = new VButton(ids::kProgressBarClose, this);
    closeButton_->disable();
    closeButton_->uponClick(this, &ProgressBar::CloseGraph);
    ComputeLayout();
    setTitle("");
    showModeless();
}

ProgressBar::~ProgressBar() {
    if (destroyed_)
        destroyed_();
    else if (monitor_)
        monitor_->ForgetBarGraph(this);
    hide();
    // The brush is freed after this body, while the base class still exists, so the window must
    // stop pointing to it first.
    setBackground(nullptr);
}

void ProgressBar::ComputeLayout() {
    int w = 0, h = 0;
    getClientSize(w, h);
    plotRect_ = fractionRect(0.217391, 0.052632, 0.730435, 0.736842, w, h);
    valueRect_ = fractionRect(0.217391, 0.828947, 0.730435, 0.131579, w, h);
    maxRect_ = fractionRect(0.017391, 0.052632, 0.182609, 0.105263, w, h);
    zeroRect_ = fractionRect(0.095652, 0.684211, 0.104348, 0.105263, w, h);
}

int ProgressBar::resized(int, int) {
    ComputeLayout();
    invalidate();
    return 1;
}

void ProgressBar::SetTitle(const char* name) {
    char text[300];
    std::snprintf(text, sizeof text, win32::loadString(ids::kLogScaleTitle).c_str(),
                  name ? name : "");
    title_ = text;
    setTitle(title_);
}

void ProgressBar::AddValue(double v) {
    if (isHidden()) showModeless();
    // Negative numbers mark separators in the history, so a negative value is stored as 0.
    if (v < 0) v = 0;
    if (v > maxValue_) maxValue_ = v;
    Append(v);
}

void ProgressBar::NewSeries() {
    closable_ = 0;
    closeButton_->disable();
    // After CloseGraph the history is empty, so a hidden graph has no earlier series to separate
    // from the next.
    if (!isHidden()) Append(-1.0);
}

void ProgressBar::EnableClose() {
    closable_ = 1;
    closeButton_->enable();
}

void ProgressBar::Reset() {
    // Without the array paint draws no bars, and the next Append allocates it again.
    prevValues_.reset();
    count_ = capacity_ = 0;
    maxValue_ = -1.0;
}

void ProgressBar::CloseGraph() {
    if (closable_) {
        hide();
        Reset();
        invalidate();
    } else {
        ShowWarning("%s", win32::loadString(ids::kCannotCloseBarGraph).c_str());
    }
}

int ProgressBar::close() {
    CloseGraph();
    return 1;
}

void ProgressBar::Append(double v) {
    if (!prevValues_) {
        prevValues_ = std::make_unique<double[]>(kCapacity);
        VANTREL_ASSERT(prevValues_);
        capacity_ = kCapacity;
        count_ = 0;
    }
    // A full history makes room by dropping its oldest series. With 30 entries and the first
    // separator at index 9, ten entries go, twenty move to the front and the new value lands at
    // index 20. With no separator the whole history is dropped.
    if (count_ >= capacity_) {
        int sep = -1;
        for (int i = 0; i < count_; ++i)
            if (prevValues_[i] < 0) {
                sep = i;
                break;
            }
        if (sep >= 0) {
            // Drop everything up to and including the first separator.
            int kept = count_ - (sep + 1);
            for (int i = 0; i < kept; ++i) prevValues_[i] = prevValues_[sep + 1 + i];
            count_ = kept;
            // The old maximum may have belonged to the dropped series, so it is found again among
            // the kept values and the new one, and the remaining bars are rescaled.
            maxValue_ = -1.0;
            for (int i = 0; i < count_; ++i)
                if (prevValues_[i] > maxValue_) maxValue_ = prevValues_[i];
            if (v > maxValue_) maxValue_ = v;
        } else {
            count_ = 0;
            maxValue_ = v;
        }
    }
    prevValues_[count_++] = v;
    invalidate();
}

std::vector<double> ProgressBar::History() const {
    // Before the first Append the array is null and the count is 0, which makes an empty range.
    return std::vector<double>(prevValues_.get(), prevValues_.get() + count_);
}

// The factor 100 puts the zero of the logarithm at 0.01. In a plot 100 pixels high H is 95, so a
// value of 1 under a maximum of 100 gets log(100) / log(10000), half of H, cut to 47.
int ProgressBar::BarHeight(double v, double maxValue, int plotHeight) {
    const int H = int(0.95 * plotHeight);
    // Values of 0.01 or less (0 included) have no positive logarithm: the
    // smallest bar.
    if (maxValue <= 0.01 || v <= 0.01) return 1;
    int h = int(std::log(100 * v) * H / std::log(100 * maxValue));
    return h < 1 ? 1 : h;
}

std::string ProgressBar::ValueText() const {
    if (count_ == 0) return {};
    int k = count_ - 1;
    // Steps over a separator at the end to the last real value. Two separators in a row still
    // leave a negative entry, and the text is then empty. The number shown is the index in the
    // array, which falls when old entries are dropped.
    if (prevValues_[k] < 0) --k;
    if (k < 0 || prevValues_[k] < 0) return {};
    char text[80];
    std::snprintf(text, sizeof text, "%d: %6.3f", k, prevValues_[k]);
    return text;
}

int ProgressBar::paint() {
    VPort port(this);
    VANTREL_ASSERT(port.open());
    panel(port, plotRect_);
    if (prevValues_) {
        const int pw = plotRect_.width();
        const int ph = plotRect_.height();
        // Up to seven bars take an eighth of the plot each; from eight on they share 90% of it. In
        // a plot 200 pixels wide, 4 bars are 25 apart and 20 bars are 9 apart.
        const int bw = count_ < 8 ? pw / 8 : int(pw * 0.9 / count_);
        const int bottom = plotRect_.bottom - 2;
        for (int i = 0; i < count_; ++i) {
            const int left = plotRect_.left + i * bw + 2;
            const int width = bw > 2 ? bw - 2 : 1;
            const double v = prevValues_[i];
            if (v >= 0) {
                const int h = BarHeight(v, maxValue_, ph);
                const VRect bar(left, bottom - h, left + width, bottom);
                port.fillRect(bar, kBarFace);
                if (h >= 5) port.bevel(bar, kBarLight, kBarShadow, 2);
            } else {
                const VRect bar(left, bottom - (ph - 4), left + width, bottom);
                port.fillRect(bar, kSeparator);
            }
        }
    }
    port.setFont(VFont());
    port.fillRect(valueRect_, *brush_);
    panel(port, valueRect_);
    const VRect inner(valueRect_.left + 2, valueRect_.top + 2, valueRect_.right - 2,
                      valueRect_.bottom - 2);
    port.textInRect(inner, ValueText(), VPort::center | VPort::vcenter);
    port.fillRect(maxRect_, *brush_);
    // The maximum is -1 until a value has been stored, and then no number is shown.
    if (prevValues_ && maxValue_ >= 0) {
        char text[40];
        std::snprintf(text, sizeof text, "%5.2f", maxValue_);
        port.textInRect(maxRect_, text, VPort::right | VPort::vcenter);
    }
    port.fillRect(zeroRect_, *brush_);
    port.textInRect(zeroRect_, "0", VPort::right | VPort::vcenter);
    port.close();
    return 1;
}
