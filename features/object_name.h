#pragma once

// The group or layer name of object points and features, with the smooth
// shading flag of its surfaces. A null pointer in a point or feature means
// the shared default.

#include "platform/views/v_string.h"

class ObjectName : public VObject {
    VANTREL_CLASS(ObjectName)
  public:
    // "Default" (string 972), not smooth.
    ObjectName();
    // That name, smooth.
    explicit ObjectName(const VString& text);
    ObjectName(const ObjectName& other);
    ObjectName& operator=(const ObjectName& other);
    void CopyFrom(const ObjectName& other);

    VString& GetName() { return name; }
    const VString& GetName() const { return name; }
    void SetName(const VString& text) { name = text; }
    int IsSmooth() const { return smooth; }
    void SetSmooth(int flag) { smooth = flag; }

    // Same smooth flag; the name takes no part.
    bool isEqual(const VObject* other) const override;

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    friend struct DefaultObjectNameMaker;
    ObjectName(const char* text, int smoothFlag) : name(text), smooth(smoothFlag) {}

    VString name;
    int smooth = 0;
};

VANTREL_CLASS_RECORD(ObjectName);

// Reads the object-name reference of a point or feature record: null or an
// ObjectName. Files of version 2.0 kept the names as VString records; such a
// string is handed back in `oldString` (the answer is then null) for the
// project to replace once its list is read. Anything else marks the archive
// damaged.
ObjectName* ReadObjectNameReference(VArchiver& archive, VObject*& oldString);

// The program's one default object name ("Default", not smooth). Never stored.
extern ObjectName defaultObjectName;
