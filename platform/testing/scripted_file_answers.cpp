/*
 * Swaps in a file dialog backend that answers from the test's list, and puts the former one back
 * at destruction.
 */
#include "platform/testing/scripted_file_answers.h"

#include <utility>

namespace vantrel::testing {

ScriptedFileAnswers::ScriptedFileAnswers() {
    previous_ = setFileDialogBackend(
        std::make_unique<ScriptedFileDialog>([this](const VFileDialogRequest& request) {
            requests.push_back(request);
            VFileDialogAnswer answer;
            if (!answers.empty()) {
                answer.path = answers.front();
                answers.pop_front();
                answer.chosen = !answer.path.empty();
                answer.filterIndex = 1;
            }
            return answer;
        }));
}

ScriptedFileAnswers::~ScriptedFileAnswers() {
    // Overlapping objects must end in reverse order, as each restores the backend it found.
    setFileDialogBackend(std::move(previous_));
}

}  // namespace vantrel::testing
