#pragma once

#include <string>

class ConversationSelection;

// The main view's side of a conversation: opening and saving the open
// project and the state that decides whether that may happen now.
class ConversationHost {
  public:
    virtual ~ConversationHost() = default;
    // A long operation, a modal dialog or a modal tool is up.
    virtual bool IsBusy() const = 0;
    virtual bool IsProjectModified() const = 0;
    // Closes the open project, then opens the file without failure
    // messages; true when it is the open project.
    virtual bool OpenProjectFile(const std::string& path) = 0;
    // Saves the open project under the path without failure messages.
    virtual bool SaveProjectFile(const std::string& path) = 0;
    // Null while no window offers a selection.
    virtual ConversationSelection* GetSelection() = 0;
};
