#pragma once

#include <vector>

class VWindow;

// The event pump of a long operation that runs inside a command handler:
// dispatches every event already waiting, so that windows stay painted and
// timers run, while keyboard and mouse input meant for any window but the
// given ones (and modal boxes opened meanwhile) is dropped, registered keys
// and accelerators do not act, and close requests are refused with a beep.
// Windows that belong to no window of the program (the help viewer) keep
// their input.
class VBusyPump {
  public:
    // With wait, blocks until at least one event has arrived (a paused
    // operation waiting for the user).
    static void pump(const std::vector<VWindow*>& open, bool wait = false);
    // True while a pump runs (also in a pump nested in it).
    static bool isPumping();
};
