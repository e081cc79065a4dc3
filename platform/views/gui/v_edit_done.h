#pragma once

#include <functional>

class VEditLine;

// An edit field's "editing done": Enter pressed in it, or the keyboard
// focus leaving it. Controls that check their text as a whole (not at every
// keystroke) act here.
void uponEditingDone(VEditLine* edit, std::function<void()> done);
