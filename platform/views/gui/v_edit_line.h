#pragma once

#include <functional>
#include <string>

#include "platform/views/gui/v_control.h"

// A single-line edit field. The change callback runs on every change of
// the text, also when the program sets it; isModified tells whether the
// user changed it since the last setModified(false).
class VEditLine : public VControl {
    VANTREL_CLASS(VEditLine)

  public:
    VEditLine() = default;
    VEditLine(int id, VDialog* dialog);
    VEditLine(const VFrame& frame, VWindow* parent, int id = 0);

    void setText(const std::string& text) override;
    std::string getText() const override;
    bool isModified() const;
    void setModified(bool on);
    void setReadOnly(bool on);
    void setMaxLength(int n);
    void selectAll();

    template <class C>
    void uponChange(C* client, void (C::*op)()) {
        onChange_ = [client, op] { (client->*op)(); };
    }
    void uponChange(std::function<void()> f) { onChange_ = std::move(f); }
    int notify(int code) override;

  private:
    void connect();
    std::function<void()> onChange_;
};

VANTREL_CLASS_RECORD(VEditLine);
