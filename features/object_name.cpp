/*
 * Holds names that carry a smooth flag, and reads and writes them. Equality goes by the flag
 * alone, while copying and storing take both fields. References from archives are read by
 * ReadObjectNameReference, which also accepts a plain string where a name is expected.
 */
#include "features/object_name.h"

#include "features/feature_archive.h"
#include "platform/win32/resources.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(ObjectName, VObject)

// Built before the string table may be read: the text of string 972 itself.
struct DefaultObjectNameMaker {
    static ObjectName Make() { return ObjectName("Default", 0); }
};
ObjectName defaultObjectName = DefaultObjectNameMaker::Make();

ObjectName::ObjectName() : name(win32::loadString(972).c_str()) {}

ObjectName::ObjectName(const VString& text) : name(text), smooth(1) {}

ObjectName::ObjectName(const ObjectName& other) : VObject(other) {
    CopyFrom(other);
}

ObjectName& ObjectName::operator=(const ObjectName& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

void ObjectName::CopyFrom(const ObjectName& other) {
    if (&other == this) return;
    name = other.name;
    smooth = other.smooth;
}

// The text takes no part: "Walls" and "Roof", both smooth, are equal.
bool ObjectName::isEqual(const VObject* other) const {
    return other && other->isA(ObjectNameCls) &&
           static_cast<const ObjectName*>(other)->smooth == smooth;
}

void ObjectName::putTo(VArchiver& archive) {
    archive << 1.0;
    archive.putObject(&name);
    archive << smooth;
}

// A null result has three meanings. If oldString is set, a plain string was stored; if the archive
// is damaged, the read failed or met an object of another class; otherwise the stored reference
// was null. Callers have to check in order to tell them apart.
ObjectName* ReadObjectNameReference(VArchiver& archive, VObject*& oldString) {
    oldString = nullptr;
    VObject* read = archive.getObject();
    if (archive.isDamaged()) return nullptr;
    if (!read || read->isA(ObjectNameCls)) return static_cast<ObjectName*>(read);
    if (read->isA(VStringCls)) {
        oldString = read;
        return nullptr;
    }
    archive.markDamaged();
    return nullptr;
}

void ObjectName::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &ObjectNameCls, 1.0, 1.0);
    if (!ReadInto(archive, name)) return;
    archive >> smooth;
}
