// The core headers compile after Qt's, whose keyword macros (slots, signals,
// emit) would turn a member of that name into a syntax error.
#include <QObject>

#include <gtest/gtest.h>

#include "platform/views/v_archiver.h"
#include "platform/views/v_assoc.h"
#include "platform/views/v_bool.h"
#include "platform/views/v_class.h"
#include "platform/views/v_collection.h"
#include "platform/views/v_color.h"
#include "platform/views/v_container.h"
#include "platform/views/v_dictionary.h"
#include "platform/views/v_file.h"
#include "platform/views/v_int_assoc.h"
#include "platform/views/v_iterator.h"
#include "platform/views/v_location.h"
#include "platform/views/v_obj_array.h"
#include "platform/views/v_object.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_path_string.h"
#include "platform/views/v_point_array.h"
#include "platform/views/v_set.h"
#include "platform/views/v_stream.h"
#include "platform/views/v_string.h"

// Calls the collections as well as including them, so their members are also used, not merely
// parsed, with Qt's macros defined.
TEST(QtKeywords, CollectionsWorkInAFileThatIncludesQt) {
    // Declared before the collections that are given their addresses, so both strings outlive
    // them.
    VString a("a"), b("b");
    VOrdCollect members(1);
    members.add(&a);
    members.add(&b);
    int n = 0;
    // A null member adds 0, so the 2 expected below needs two real objects from the loop.
    for (VObject* m : members) n += m ? 1 : 0;
    EXPECT_EQ(n, 2);
    VObjArray array(2);
    array.setAt(1, &b);
    EXPECT_EQ(array.data()[1], &b);
    // Only index 1 was set; the untouched slot has to read as null.
    EXPECT_EQ(array.data()[0], nullptr);
}
