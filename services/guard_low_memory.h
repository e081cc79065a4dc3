#pragma once

// Runs a step of a dialog; running out of memory in it is told to the
// person (the step is left undone) instead of ending the program.

#include <functional>

void GuardLowMemory(const std::function<void()>& step);
