// Reads one object graph from arbitrary bytes through the object archive,
// in whichever mode the record says, writes what was read back and deletes
// it. With VANTREL_FUZZ_SEEDS=<folder> set, writes a small valid archive of
// every class that has a creator (binary and text) into the folder and exits.

#include "numerics/matrix_double.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_assoc.h"
#include "platform/views/v_class.h"
#include "platform/views/v_collection.h"
#include "platform/views/v_obj_array.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "platform/win32/message_box.h"

#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_file.h"

namespace {

void writeSeed(const std::string& folder, const std::string& name, const VObject* object,
               bool text) {
    VArchiver a("", 1);
    a.setReportErrors(false);
    a.setText(text);
    a.putObject(object);
    const VStream& bytes = a.stream();
    std::string path = folder + "/" + name + (text ? ".txt" : ".bin");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.bytes(), 1, static_cast<std::size_t>(bytes.length()), f);
        std::fclose(f);
    }
}

void writeSeeds(const std::string& folder) {
    for (const VClass* c = VClass::first(); c; c = c->next()) {
        std::unique_ptr<VObject> object(c->construct());
        // Symmetric and diagonal matrices are written by their owners only.
        std::string name = c->name();
        if (!object || name == "SymMatrixDouble" || name == "DiaMatrixDouble") continue;
        writeSeed(folder, c->name(), object.get(), false);
        writeSeed(folder, c->name(), object.get(), true);
    }
    // A few with contents: shared members, a filled matrix.
    VString shared("shared");
    VOrdCollect collection;
    collection.add(&shared);
    collection.add(&shared);
    collection.add(nullptr);
    writeSeed(folder, "collection", &collection, false);
    writeSeed(folder, "collection", &collection, true);
    MatrixDouble m(3, 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) m(i + 1, j + 1) = i * 2.5 - j;
    writeSeed(folder, "matrix32", &m, false);
    writeSeed(folder, "matrix32", &m, true);
}

// Plain containers do not own their members, and a read graph may share
// members between them, so only a root that holds no other objects is
// deleted; a holder is kept alive (and out of the leak report) instead.
bool holdsObjects(const VObject* object) {
    return object->isA(VCollectionCls) || object->isA(VObjArrayCls) || object->isA(VAssocCls);
}

void release(VObject* object) {
    if (!object) return;
    if (holdsObjects(object))
        __lsan_ignore_object(object);
    else
        delete object;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::WriteSeedsIfAsked(writeSeeds);
    // Unknown classes show a box; answer it silently.
    static win32::ScopedScriptedMessageBox boxes;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 20)) return 0;
    VArchiver in("", 1);
    in.write(data, static_cast<int>(size));
    in.rewind();
    VObject* root = nullptr;
    try {
        root = in.getObject();
    } catch (const CException&) {
        // A stored version this program does not read: the caller reports it.
        return 0;
    }
    if (!root) return 0;  // a damaged file: the archive must have freed what it made
    // What was read must be fit to write again.
    VArchiver out("", 1);
    out.setReportErrors(false);
    out.putObject(root);
    out.rewind();
    release(out.getObject());
    release(root);
    return 0;
}
