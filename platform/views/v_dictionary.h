#pragma once

// A hash set of key and value associations, probed by key through a
// prototype association. The dictionary owns its associations (not their
// keys and values).

#include "platform/views/v_assoc.h"
#include "platform/views/v_set.h"

#include <memory>

class VDictionary : public VSet {
    VANTREL_CLASS(VDictionary)
  public:
    VDictionary();                      // 50 slots, VAssoc associations
    explicit VDictionary(int entries);  // 2n slots
    // 15 slots; the prototype's class is the association class (owned).
    explicit VDictionary(std::unique_ptr<VAssoc> prototype);
    ~VDictionary() override;
    VDictionary(const VDictionary&) = delete;
    VDictionary& operator=(const VDictionary&) = delete;

    // Adds a pair; false when the key is present already.
    bool atKeyPut(VObject* key, VObject* value);
    // The value stored under the key, null when absent.
    VObject* getValueAtKey(const VObject* key) const;
    // Removes the pair; returns its value, null when absent.
    VObject* removeKey(const VObject* key);
    // The association stored under the key, null when absent.
    VAssoc* findKey(const VObject* key) const;
    // The association whose key equals the probe's (the table's own probe).
    VAssoc* findAssoc(const VAssoc& probe) const;
    // Adds an association made by the caller (taken over); null when its key
    // is present already (then the caller keeps it).
    VAssoc* addAssoc(VAssoc* assoc);

    void removeAll() override;  // deletes the associations
    void freeAll() override;    // deletes the associations (keys and values stay)

    const VAssoc& prototype() const { return *prototype_; }

    void getFrom(VArchiver& archive) override;

  private:
    std::unique_ptr<VAssoc> prototype_;
};

VANTREL_CLASS_RECORD(VDictionary);
