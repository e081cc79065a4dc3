/*
 * Prints a normal and an overlong line, then closes the window and prints again to see it return
 * with its lines kept.
 */
#include "windows/printf.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/views/gui/v_list_box.h"
#include "platform/testing/scripted_user.h"

namespace t = vantrel::testing;

TEST(Printf, AppendsLinesCutsLongOnesAndHidesOnClose) {
    VWindow main(VFrame(0, 0, 400, 300), nullptr);
    main.show();
    Printf out(&main);
    EXPECT_EQ(out.getTitle(), "Printf");
    int x, y, w, h;
    out.getClientSize(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 100);
    out.Print("point %d at %.2f", 7, 1.5);
    // Of the 400 characters 299 remain, as the buffer of 300 also holds the terminator.
    out.Print("%s", std::string(400, 'x').c_str());
    VListBox* list = out.List();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->textAt(0), "point 7 at 1.50");
    EXPECT_EQ(list->textAt(1).size(), 299u);
    EXPECT_EQ(list->selectedIndex(), 1);
    list->getRel(x, y, w, h);
    // The list is placed by fractions of the 300 pixel width: 0.021127 gives 6.3 and 0.957747
    // gives 287.3.
    EXPECT_NEAR(x, 6, 1);
    EXPECT_NEAR(w, 287, 1);
    t::saveWindowPng(&out, "printf");

    out.requestClose();
    t::drain();
    EXPECT_TRUE(out.isHidden());
    out.Print("again");
    EXPECT_FALSE(out.isHidden());
    EXPECT_EQ(list->count(), 3);
}
