#pragma once

#include <functional>

#include "windows/ext_file_selector.h"

// An Open selector with a description preview for its caller (the project
// description of a file under the cursor). The (int, int) preview of a
// client is carried only; the describer fills the dialog's description
// field.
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

    // An Open dialog whose read-only description field describe fills as
    // files are highlighted.
    FileSelectDesc(Describer describe, const char* label, const char* title, VString** result,
                   const char* filter, VWindow* parent) {
        SetDescriber(std::move(describe), label ? label : "");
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

// The same with a description field: describe answers the field's text for
// each highlighted file (label: the field's label).
inline VString* chooseFileNameWithDescription(ExtFileSelector::Describer describe,
                                              const char* label, const char* proposed,
                                              const char* filter, const char* title,
                                              VWindow* parent) {
    VString* result = proposed && *proposed ? new VString(proposed) : nullptr;
    FileSelectDesc selector(std::move(describe), label, title, &result, filter, parent);
    return result;
}
