/*
 * Looks up one of 17 fixed colours by its number.
 */
#include "platform/views/v_color.h"

VColor VColor::standard(int index) {
    static const int table[17][3] = {
        {0, 0, 0},     {128, 0, 0},    {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128}, {0, 128, 128},  {192, 192, 192}, {128, 128, 128}, {110, 110, 110},
        {255, 0, 0},   {0, 255, 0},    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
        {0, 255, 255}, {255, 255, 255}};
    // Tested before the table is indexed: -1 and 17 both give black, like 0, while 16 reaches the
    // last row, white.
    if (index < 0 || index > 16) return VColor(0, 0, 0);
    return VColor(table[index][0], table[index][1], table[index][2]);
}
