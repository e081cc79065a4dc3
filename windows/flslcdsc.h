#pragma once

#include <functional>

#include "windows/extflslc.h"

// An Open selector that carries a description-preview callback for its
// caller (the project description of a file under the cursor). The plain
// system dialog has no preview field, so nothing in the dialog calls it.
class FileSelectDesc : public ExtFileSelector {
    VANTREL_CLASS(FileSelectDesc)

  public:
    FileSelectDesc() = default;
    template <class C>
    FileSelectDesc(C* client, void (C::*preview)(int, int), const char* title, VString** result,
                   const char* filter, VWindow* parent) {
        if (client && preview)
            preview_ = [client, preview](int a, int b) { (client->*preview)(a, b); };
        Run(0, title, result, filter, parent, nullptr);
    }

    // Calls the preview operation of the client when one is set.
    void Preview(int a, int b) {
        if (preview_) preview_(a, b);
    }

  private:
    std::function<void(int, int)> preview_;
};

VANTREL_CLASS_RECORD(FileSelectDesc);

// Always an Open dialog: the chosen path as a new text owned by the caller,
// or null when cancelled. A null filter is "All Files (*.*)" with "*.*".
template <class C>
VString* chooseFileNameWithDescription(C* client, void (C::*preview)(int, int),
                                       const char* proposed, const char* filter, const char* title,
                                       VWindow* parent, const char* = nullptr, ...) {
    VString* result = proposed && *proposed ? new VString(proposed) : nullptr;
    FileSelectDesc selector(client, preview, title, &result, filter, parent);
    return result;
}
