#include "app/command_table.h"

namespace cmd {

const int kMenuCommands[] = {
    // File
    121, 124, 195, 135, 132, 0, 148, 123, 153, 0, 181, 0, 113, 166, 186, 152, 0, 112,
    // Edit
    140, 0, 111, 136, 160, 0, 196,
    // Marking
    120, 119, 138, 191, 194, 0, 182, 163, 0, 168, 179, 0, 184,
    // Referencing
    159, 198, 190, 0, 158, 0, 164, 165, 0, 173,
    // Project
    107, 0, 129, 154, 0, 144, 156, 0, 180, 193,
    // Display
    157, 0, 176, 177, 178,
    // Window
    139, 106, 103, 117, 0, 146, 170, 0, 141, 142, 169, 161, 0, 197,
    // Help
    114, 115, 0, 100, -1};

const int kPopupHelp[kNumPopups] = {2001, 2002, 2004, 2005, 2006, 2007, 2008, 2009};

const RibbonButton kRibbon[kNumButtons] = {
    {121, {"UB_NewOut", "UB_NewIn", "UB_NewDis"}, 0, 24},
    {124, {"UB_OpenOut", "UB_OpenIn", "UB_OpenDis"}, 0, 24},
    {135, {"UB_SaveOut", "UB_SaveIn", "UB_SaveDis"}, 0, 24},
    {123, {"UB_OpenPhotoOut", "UB_OpenPhotoIn", "UB_OpenPhotoDis"}, 6, 24},
    {157, {"UB_VISTOOLOUT", "UB_VISTOOLIN", "UB_VISTOOLDIS"}, 3, 24},
    {180, {"UB_3DTOOLOUT", "UB_3DTOOLIN", "UB_3DTOOLDIS"}, 3, 24},
    {193, {"UB_TABLETOOLOUT", "UB_TABLETOOLIN", "UB_TABLETOOLDIS"}, 0, 24},
    {160, {"UB_SelectOut", "UB_SelectIn", "UB_SelectDis"}, 6, 24},
    {120, {"UB_PointMOut", "UB_PointMIn", "UB_PointMDis"}, 6, 24},
    {119, {"UB_LineMOut", "UB_LineMIn", "UB_LineMDis"}, 0, 24},
    {138, {"UB_SelOut", "UB_SelIn", "UB_SelDis"}, 0, 24},
    {191, {"UB_SDrwOut", "UB_SDrwIn", "UB_SDrwDis"}, 0, 24},
    {194, {"UB_CylOut", "UB_CylIn", "UB_CylDis"}, 0, 24},
    {163, {"UB_FiducalOut", "UB_FiducalIn", "UB_FiducalDis"}, 0, 24},
    {182, {"UB_CtlOut", "UB_CtlIn", "UB_CtlDis"}, 0, 24},
    {156, {"UB_MeasOut", "UB_MeasIn", "UB_MeasDis"}, 6, 24},
    {146, {"UB_FitOut", "UB_FitIn", "UB_FitDis"}, 6, 24},
    {141, {"UB_MagPlusOut", "UB_MagPlusIn", "UB_MagPlusDis"}, 0, 24},
    {142, {"UB_MagMinusOut", "UB_MagMinusIn", "UB_MagMinusDis"}, 0, 24},
    {169, {"UB_FitAreaOut", "UB_FitAreaIn", "UB_FitAreaDis"}, 0, 24},
    {161, {"UB_PanOut", "UB_PanIn", "UB_PanDis"}, 0, 24},
    {190, {"UB_RefHOut", "UB_RefHIn", "UB_RefHDis"}, 6, 24},
    {159, {"UB_RefOut", "UB_RefIn", "UB_RefDis"}, 0, 48},
};

const int kRibbonGroups[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 22, -1, -1};

const int kKeyCodes[kNumKeys + 1] = {37,     39,     38,     40,      // arrows
                                     0x4025, 0x4027, 0x4026, 0x4028,  // shifted arrows
                                     27,                              // Escape
                                     0x2053, 0x2050, 0x204C, 0x2045, 0x2046,
                                     0x204E, 0x204D,                          // Ctrl+S P L E F N M
                                     0x2049, 0x204F, 0x2041, 0x2048, 0x2052,  // Ctrl+I O A H R
                                     46,                                      // Delete
                                     0x2044,                                  // Ctrl+D
                                     0};

const int kKeyCommands[kNumKeys] = {0,   0,   0,   0,   0,   0,   0,   0,   0,   160, 120, 119,
                                    138, 163, 182, 156, 141, 142, 169, 161, 159, 111, 146};

int ModeButton(int mode) {
    static const int buttons[] = {7, 17, 18, 8, 9, 12, 20, -1, 15, 10, 22, 13, 19, 14, 11};
    return mode >= 0 && mode <= 14 ? buttons[mode] : -1;
}

}  // namespace cmd
