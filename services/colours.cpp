/*
 * Turns a colour number from the settings into a fixed RGB value with a stateless switch.
 */
#include "services/colours.h"

VColor ColourFromIndex(int number) {
    switch (number) {
        case 1:
            return VColor(255, 255, 0);
        case 2:
            return VColor(127, 127, 127);
        case 3:
            return VColor(110, 110, 110);
        case 4:
            return VColor(0, 0, 255);
        case 5:
            return VColor(0, 255, 0);
        case 6:
            return VColor(0, 255, 255);
        case 7:
            return VColor(255, 0, 0);
        case 8:
            return VColor(255, 0, 255);
        case 15:
            return VColor(255, 255, 255);
        // Takes 0, 9 to 14, negatives and anything above 15, so a bad number still gives a colour.
        default:
            return VColor(0, 0, 0);
    }
}
