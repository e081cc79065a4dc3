// Windows, menus and painters are never stored in files: an archive that
// names one is refused as naming an unknown class, and nothing is created.

#include <gtest/gtest.h>

#include <QApplication>

#include <iterator>
#include <memory>
#include <string>

#include "platform/testsupport/archive_bytes.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_string.h"
#include "platform/win32/message_box.h"

namespace {

// A dialog of the program's own: refused through the mark of its bases.
class CountedDialog : public VDialog {
    VANTREL_CLASS(CountedDialog)
  public:
    CountedDialog() { ++made; }
    static inline int made = 0;
};

}  // namespace

VANTREL_DEFINE_CLASS(CountedDialog, VDialog)

namespace {

using testsupport::Bytes;
using testsupport::le;

TEST(UnstoredClasses, WindowsMenusAndPaintersAreRefusedAsUnknown) {
    win32::ScopedScriptedMessageBox boxes;
    testsupport::ArchiveBytes archive;
    const Bytes inSlot = Bytes("BcVOrdCollect\r\no") + le(1) + "BcVObjArray\r\no" + le(1);
    const struct {
        Bytes bytes;
        const char* name;
    } cases[] = {
        {"BcVDialog\r\no", "VDialog"},          {"BcVAppView\r\no", "VAppView"},
        {"BcVMdiAppView\r\no", "VMdiAppView"},  {"BcVButton\r\no", "VButton"},
        {"BcVListBox\r\no", "VListBox"},        {"BcVPopupMenu\r\no", "VPopupMenu"},
        {"BcVBitBltr\r\no", "VBitBltr"},        {"BcCountedDialog\r\no", "CountedDialog"},
        {inSlot + "BcVDialog\r\no", "VDialog"}, {inSlot + "BcVPopupMenu\r\no", "VPopupMenu"},
    };
    const auto widgets = QApplication::allWidgets().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        std::unique_ptr<VObject> root(archive.read(c.bytes, nullptr, &error));
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(error, VArchiver::kUnknownClass);
        ASSERT_TRUE(boxes->last());
        EXPECT_EQ(boxes->last()->request.text,
                  std::string("VArchiver: The class ") + c.name + " is unknown.");
    }
    EXPECT_EQ(boxes->shown().size(), std::size(cases));
    EXPECT_EQ(CountedDialog::made, 0);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);

    // What files do hold still reads beside the window classes.
    int error = 0;
    std::unique_ptr<VObject> text(
        archive.read("BcVString\r\no" + le(2) + "ab" + Bytes(1, '\0'), nullptr, &error));
    ASSERT_TRUE(text);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(static_cast<VString*>(text.get())->gs(), "ab");
}

}  // namespace
