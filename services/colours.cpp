#include "services/colours.h"

ColourRGB ColourFromIndex(int number) {
    switch (number) {
        case 1:
            return {255, 255, 0};
        case 2:
            return {127, 127, 127};
        case 3:
            return {110, 110, 110};
        case 4:
            return {0, 0, 255};
        case 5:
            return {0, 255, 0};
        case 6:
            return {0, 255, 255};
        case 7:
            return {255, 0, 0};
        case 8:
            return {255, 0, 255};
        case 15:
            return {255, 255, 255};
        default:
            return {0, 0, 0};
    }
}
