#pragma once

// Class records: one static record per class (name, creator of a default
// instance, instance size, base record), registered when the program starts.
// The global record of class X is named XCls. The archive creates objects by
// class name through them, so a record's name is the name stored in files.
//
// A class declares its record with VANTREL_CLASS(X) inside its body and
// VANTREL_CLASS_RECORD(X) after it, and defines it in its .cpp with
// VANTREL_DEFINE_CLASS(X, Base) (or _ABSTRACT_ for a null creator, _NAMED_ for
// a stored name that differs from the C++ name).
//
// A class that is never stored in files (a window, a menu: anything that
// makes a screen object when created) is defined with the _UNSTORED_ forms.
// The mark is inherited, and the archive refuses to create such a class from
// a file, so that a damaged or hostile file cannot open windows.

#include <string_view>

class VObject;

class VClass {
  public:
    using Creator = VObject* (*)();

    enum class Filing { kStored, kNotStored };

    // Registers the record. `name` must outlive the record (a literal).
    VClass(const char* name, Creator creator, int size, const VClass* base,
           Filing filing = Filing::kStored);
    VClass(const VClass&) = delete;
    VClass& operator=(const VClass&) = delete;

    const char* name() const { return name_; }
    int size() const { return size_; }
    const VClass* base() const { return base_; }
    Creator creator() const { return creator_; }
    // A new default instance, or null when the class has no creator.
    VObject* construct() const { return creator_ ? creator_() : nullptr; }
    // True when this class is `other` or derives from it.
    bool isA(const VClass& other) const;
    bool isA(const VClass* other) const { return other && isA(*other); }
    // False when this class or one of its bases is marked not stored.
    bool storedInFiles() const;

    // The record registered under exactly this (case-sensitive) name, or null.
    static const VClass* find(std::string_view name);
    // The first registered record (the rest follow through next()).
    static const VClass* first();
    const VClass* next() const { return next_; }

  private:
    const char* name_;
    Creator creator_;
    int size_;
    const VClass* base_;
    const VClass* next_;
    Filing filing_;
};

#define VANTREL_CLASS(Name)                \
  public:                                  \
    const VClass* getIsA() const override; \
    static VObject* createInstance();      \
                                           \
  private:

#define VANTREL_CLASS_RECORD(Name) extern const VClass Name##Cls

// The record and getIsA; each form below defines createInstance beside them.
#define VANTREL_DEFINE_CLASS_RECORD_(Name, StoredName, CreatorFn, Base, Filing)      \
    const VClass Name##Cls(StoredName, CreatorFn, sizeof(Name), &Base##Cls, Filing); \
    const VClass* Name::getIsA() const {                                             \
        return &Name##Cls;                                                           \
    }

#define VANTREL_DEFINE_CLASS_NAMED(Name, StoredName, Base)                      \
    VObject* Name::createInstance() {                                           \
        return new Name();                                                      \
    }                                                                           \
    VANTREL_DEFINE_CLASS_RECORD_(Name, StoredName, &Name::createInstance, Base, \
                                 VClass::Filing::kStored)

#define VANTREL_DEFINE_CLASS(Name, Base) VANTREL_DEFINE_CLASS_NAMED(Name, #Name, Base)

// A class whose record creates nothing (abstract bases).
#define VANTREL_DEFINE_ABSTRACT_CLASS(Name, Base) \
    VObject* Name::createInstance() {             \
        return nullptr;                           \
    }                                             \
    VANTREL_DEFINE_CLASS_RECORD_(Name, #Name, nullptr, Base, VClass::Filing::kStored)

// A class whose creator is the given function (VObject* f()).
#define VANTREL_DEFINE_CLASS_CREATOR(Name, Base, CreatorFn) \
    VObject* Name::createInstance() {                       \
        return CreatorFn();                                 \
    }                                                       \
    VANTREL_DEFINE_CLASS_RECORD_(Name, #Name, &Name::createInstance, Base, VClass::Filing::kStored)

// The forms of a class that is never stored in files (nor its derived classes).
#define VANTREL_DEFINE_UNSTORED_CLASS(Name, Base)                          \
    VObject* Name::createInstance() {                                      \
        return new Name();                                                 \
    }                                                                      \
    VANTREL_DEFINE_CLASS_RECORD_(Name, #Name, &Name::createInstance, Base, \
                                 VClass::Filing::kNotStored)

#define VANTREL_DEFINE_UNSTORED_ABSTRACT_CLASS(Name, Base) \
    VObject* Name::createInstance() {                      \
        return nullptr;                                    \
    }                                                      \
    VANTREL_DEFINE_CLASS_RECORD_(Name, #Name, nullptr, Base, VClass::Filing::kNotStored)
