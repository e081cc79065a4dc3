#pragma once

// The object base of the Views classes and of every class of the program:
// class record, identity, hashing, the archive operations and error boxes.

#include "platform/views/v_class.h"

class VArchiver;

class VObject {
  public:
    VObject() = default;
    VObject(const VObject&) : unshared_(0), readMark_(0) {}
    VObject& operator=(const VObject&) { return *this; }
    virtual ~VObject();

    // The class record of the object's class.
    virtual const VClass* getIsA() const;
    // True when the object's class is `cls` or derives from it.
    bool isA(const VClass& cls) const { return getIsA()->isA(cls); }
    bool isA(const VClass* cls) const { return cls && getIsA()->isA(*cls); }
    const char* className() const { return getIsA()->name(); }

    // Archive contents. The defaults report "Class %s is not archivable".
    virtual void putTo(VArchiver& archive);
    virtual void getFrom(VArchiver& archive);
    // The form with a context, used when the archive is given one.
    virtual void getFrom(VArchiver& archive, VObject* context, bool realise);

    // Identity.
    virtual bool isEqual(const VObject* other) const { return other == this; }
    // The address masked with 0x7fffffff.
    virtual int hash() const;
    // The addresses compared as unsigned numbers: 1, -1 or 0.
    virtual int compare(const VObject* other) const;

    // Shows the text in a box with no owner, the caption "ERROR!" and OK.
    virtual void error(const char* text) const;

    // Deletes the object; returns true.
    virtual bool free();

    // The unshared mark: a marked object is written as an unshared record.
    int unsharedMark() const { return unshared_; }
    void setUnsharedMark(int mark) { unshared_ = mark; }

    // A copy through an in-memory archive (write, rewind, read back); null
    // when the class cannot be archived.
    VObject* copy();

    static VObject* createInstance() { return new VObject(); }

  private:
    friend class VArchiver;
    int unshared_ = 0;
    // Set by the archive while reading: which read transfer created or
    // claimed the object. A new object (and a copy) starts unmarked.
    unsigned readMark_ = 0;
};

VANTREL_CLASS_RECORD(VObject);
