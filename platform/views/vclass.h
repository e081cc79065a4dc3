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

#include <string_view>

class VObject;

class VClass {
  public:
    using Creator = VObject* (*)();

    // Registers the record. `name` must outlive the record (a literal).
    VClass(const char* name, Creator creator, int size, const VClass* base);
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
};

#define VANTREL_CLASS(Name)                \
  public:                                  \
    const VClass* getIsA() const override; \
    static VObject* createInstance();      \
                                           \
  private:

#define VANTREL_CLASS_RECORD(Name) extern const VClass Name##Cls

#define VANTREL_DEFINE_CLASS_NAMED(Name, StoredName, Base)                               \
    VObject* Name::createInstance() {                                                    \
        return new Name();                                                               \
    }                                                                                    \
    const VClass Name##Cls(StoredName, &Name::createInstance, sizeof(Name), &Base##Cls); \
    const VClass* Name::getIsA() const {                                                 \
        return &Name##Cls;                                                               \
    }

#define VANTREL_DEFINE_CLASS(Name, Base) VANTREL_DEFINE_CLASS_NAMED(Name, #Name, Base)

// A class whose record creates nothing (abstract bases, windows).
#define VANTREL_DEFINE_ABSTRACT_CLASS(Name, Base)                     \
    VObject* Name::createInstance() {                                 \
        return nullptr;                                               \
    }                                                                 \
    const VClass Name##Cls(#Name, nullptr, sizeof(Name), &Base##Cls); \
    const VClass* Name::getIsA() const {                              \
        return &Name##Cls;                                            \
    }

// A class whose creator is the given function (VObject* f()).
#define VANTREL_DEFINE_CLASS_CREATOR(Name, Base, CreatorFn)                         \
    VObject* Name::createInstance() {                                               \
        return CreatorFn();                                                         \
    }                                                                               \
    const VClass Name##Cls(#Name, &Name::createInstance, sizeof(Name), &Base##Cls); \
    const VClass* Name::getIsA() const {                                            \
        return &Name##Cls;                                                          \
    }
