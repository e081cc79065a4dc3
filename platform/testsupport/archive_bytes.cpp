/*
 * Sends objects through one file in a temporary folder: both writers end in the callback overload,
 * which fills an archive, closes it and reads the file back, while reading first overwrites that
 * same file.
 */
#include "platform/testsupport/archive_bytes.h"

#include "platform/views/v_archiver.h"

#include <gtest/gtest.h>

namespace testsupport {

// folder_ is declared before path_, so the folder exists when path_ is built from it.
ArchiveBytes::ArchiveBytes() : folder_("vantrel-archive"), path_(folder_.file("record.zvr")) {}

Bytes ArchiveBytes::write(const VObject& object, bool text) {
    return write([&object](VArchiver& a) { EXPECT_EQ(a.putObject(&object), 1); }, text);
}

Bytes ArchiveBytes::write(const std::function<void(VArchiver&)>& put, bool text) {
    {
        VArchiver a(path_.c_str(), 1);
        EXPECT_TRUE(a.open(VArchiver::kCreate));
        a.setText(text);
        put(a);
        a.close();
        EXPECT_TRUE(a.ok());
    }
    return readFile(path_);
}

VObject* ArchiveBytes::read(const Bytes& bytes, VObject* into, int* error) {
    EXPECT_TRUE(writeFile(path_, bytes));
    VArchiver a(path_.c_str(), 1);
    EXPECT_TRUE(a.open(VArchiver::kRead));
    VObject* got = a.getObject(into);
    if (error) *error = a.getError();
    a.close();
    return got;
}

}  // namespace testsupport
