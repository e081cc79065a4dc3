#pragma once

// File dialogs answered from a list while the object lives, as a person
// picks files: each dialog takes the next path (an empty one cancels it),
// chosen with the first filter; when none is left the dialog is cancelled.
// Every request is kept for the test to look at.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/gui/v_file_dialog.h"

namespace vantrel::testing {

class ScriptedFileAnswers {
  public:
    ScriptedFileAnswers();
    ~ScriptedFileAnswers();
    ScriptedFileAnswers(const ScriptedFileAnswers&) = delete;
    ScriptedFileAnswers& operator=(const ScriptedFileAnswers&) = delete;

    std::deque<std::string> answers;
    std::vector<VFileDialogRequest> requests;

  private:
    std::unique_ptr<VFileDialogBackend> previous_;
};

}  // namespace vantrel::testing
