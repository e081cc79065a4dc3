/*
 * Lets the user pick one of the camera templates kept in the settings and hands back its row. The
 * index pointer works both ways: the constructor selects the row it names, then sets it to -1
 * before the dialog runs, so only Ok gives it a row again.
 */
#include "projectui/camera_type_dlg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "projectui/camera_info.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_list_box.h"
#include "resources/resource_ids.h"
#include "services/preferences.h"

VANTREL_DEFINE_CLASS(CameraTypeDlg, OruDialog)

namespace {}

CameraTypeDlg::CameraTypeDlg() = default;

CameraTypeDlg::CameraTypeDlg(VWindow* parent, int* chosen)
    : OruDialog("CameraTypeDlg", parent), index(chosen) {
    list = std::make_unique<VListBox>(101, this);
    okButton = std::make_unique<VButton>(11, this);
    cancelButton = std::make_unique<VButton>(12, this);
    helpButton = std::make_unique<VButton>(13, this);
    okButton->uponClick(this, &CameraTypeDlg::Ok);
    cancelButton->uponClick(this, &CameraTypeDlg::Cancel);
    helpButton->uponClick(this, &CameraTypeDlg::Help);
    setHelpContext(ids::kHelpSampleCameras);
    ApplyBackground();
    // The name is the text up to the first comma; without a comma, find gives npos and the whole
    // text is used. Empty entries are added too, which keeps rows and templates in step.
    for (const std::string& text : UserTemplates()) list->add(text.substr(0, text.find(',')));
    if (index) {
        list->select(*index);
        *index = -1;
    }
    runModal();
}

CameraTypeDlg::~CameraTypeDlg() = default;

// Keys count from 1 and the vector from 0, so Camera1 becomes texts[0]. A missing, zero or
// negative count gives an empty vector.
std::vector<std::string> CameraTypeDlg::UserTemplates() {
    const int n =
        std::min(Preferences::Global().GetInt("NumCameras", 0, "Cameras"), kMostUserTemplates);
    std::vector<std::string> texts;
    for (int i = 1; i <= n; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Camera%d", i);
        texts.push_back(Preferences::Global().GetString(key, "", "Cameras").str());
    }
    return texts;
}

void CameraTypeDlg::Ok() {
    if (index) *index = list->selectedIndex();
    stop();
}

void CameraTypeDlg::Cancel() {
    stop();
}

void CameraTypeDlg::Help() {
    ShowHelpKey(ids::kHelpSampleCameras);
}
