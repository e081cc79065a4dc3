// The core headers compile after Qt's, whose keyword macros (slots, signals,
// emit) would turn a member of that name into a syntax error.
#include <QObject>

#include <gtest/gtest.h>

#include "platform/views/varchivr.h"
#include "platform/views/vassoc.h"
#include "platform/views/vbool.h"
#include "platform/views/vclass.h"
#include "platform/views/vcollect.h"
#include "platform/views/vcolor.h"
#include "platform/views/vcontain.h"
#include "platform/views/vdict.h"
#include "platform/views/vfile.h"
#include "platform/views/vintasoc.h"
#include "platform/views/viterat.h"
#include "platform/views/vlocatn.h"
#include "platform/views/vobjarry.h"
#include "platform/views/vobject.h"
#include "platform/views/vordcoll.h"
#include "platform/views/vpathstr.h"
#include "platform/views/vpntarry.h"
#include "platform/views/vset.h"
#include "platform/views/vstream.h"
#include "platform/views/vstring.h"

TEST(QtKeywords, CollectionsWorkInAFileThatIncludesQt) {
    VString a("a"), b("b");
    VOrdCollect members(1);
    members.add(&a);
    members.add(&b);
    int n = 0;
    for (VObject* m : members) n += m ? 1 : 0;
    EXPECT_EQ(n, 2);
    VObjArray array(2);
    array.setAt(1, &b);
    EXPECT_EQ(array.data()[1], &b);
    EXPECT_EQ(array.data()[0], nullptr);
}
