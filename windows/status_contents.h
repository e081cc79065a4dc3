#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/views/v_object.h"
#include "platform/views/v_string.h"

class RegisteredChange;
class RegisteredObject;
class VWindow;

// The base of what the status bar shows: a table of texts, each at a
// horizontal position in pixels, rebuilt from one model object when it
// changes. A subclass registers ObjectChanged as an observer of its object
// and fills the table in BuildTexts.
class StatusContents : public VObject {
    VANTREL_CLASS(StatusContents)

  public:
    struct Text {
        VString text;
        int position = 0;
    };
    using TextTable = std::vector<Text>;

    StatusContents();
    ~StatusContents() override;

    // The bar that shows the contents and its redraw operation (null: none).
    template <class C>
    void SetListener(C* listener, void (C::*op)()) {
        listener_ =
            listener && op ? std::function<void()>([listener, op] { (listener->*op)(); }) : nullptr;
        listenerWindow_ = listener && op ? AsWindow(listener) : nullptr;
    }
    void ClearListener() {
        listener_ = nullptr;
        listenerWindow_ = nullptr;
        forget_ = nullptr;
    }
    // Called when the contents go, so that the bar showing them forgets
    // them (the bar does not own its contents).
    void SetForgetCallback(std::function<void()> forget) { forget_ = std::move(forget); }

    // The observer callback: rebuilds the texts, then tells the listener.
    void ObjectChanged(VObject* sender, RegisteredChange* notice);
    // Deletes every text; creates an empty table when there is none.
    void ClearTexts();
    // The texts, built first when they are not up to date.
    const TextTable& GetTexts();
    // The width of the bar that shows the contents; 100 when none.
    void GetWidth(int& width) const;
    // Marks the texts out of date (they are built at the next GetTexts).
    void Invalidate() { built_ = 0; }
    int IsBuilt() const { return built_; }

    // Fills the text table and sets the built flag. The base runs
    // RebuildTexts, so that a subclass may override either.
    virtual void BuildTexts() { RebuildTexts(); }
    virtual void RebuildTexts() {}

  protected:
    // Adds a copy of the text at the position.
    void AddText(const char* text, int position);
    void SetBuilt() { built_ = 1; }
    // The observer of the model object, owned from now on.
    void SetObserver(RegisteredObject* observer);

  private:
    static VWindow* AsWindow(VObject* o);
    template <class C>
    static VWindow* AsWindow(C* o) {
        return AsWindow(static_cast<VObject*>(o));
    }

    std::function<void()> listener_;
    std::function<void()> forget_;
    VWindow* listenerWindow_ = nullptr;
    int built_ = 0;
    std::unique_ptr<TextTable> texts_;
    std::unique_ptr<RegisteredObject> observer_;
};

VANTREL_CLASS_RECORD(StatusContents);
