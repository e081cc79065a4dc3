#pragma once

// What the tests of photograph windows stand on: a scratch folder whose
// settings file is the program's for the test, grey pictures saved there
// through Image, and photographs of them in a project.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/testsupport/temp_folder.h"
#include "services/preferences.h"

namespace marktest {

// The folder is named after the test; its settings are installed from
// SetUp to TearDown.
class PhotoWindowTest : public ::testing::Test {
  protected:
    explicit PhotoWindowTest(const std::string& name) : folder(name) {}
    void SetUp() override {
        prefs = std::make_unique<Preferences>(folder.file("settings.ini").c_str());
        previousPrefs = Preferences::Install(prefs.get());
    }
    void TearDown() override { Preferences::Install(previousPrefs); }

    testsupport::TempFolder folder;
    std::unique_ptr<Preferences> prefs;
    Preferences* previousPrefs = nullptr;
};

// A w x h 24-bit picture of one grey level, in the format the extension
// names; false when it was not saved.
inline bool SaveGreyPicture(const std::string& path, int w, int h, unsigned char level = 128) {
    Image picture(w, h, 0);
    std::vector<unsigned char> row(3 * static_cast<std::size_t>(w), level);
    for (int y = 0; y < h; ++y) picture.SetRow(y, -1, row.data());
    picture.SetFileName(path.c_str());
    return picture.Save(-1, 95) == 0;
}

// A photograph of the file with that number, added to the project.
inline Photograph* AddPhotograph(Project& project, const std::string& path, int number) {
    auto* photo = new Photograph();
    photo->SetFileName(path.c_str());
    photo->SetNumber(number);
    project.GetPhotoCollection()->AddPhotograph(photo);
    return photo;
}

}  // namespace marktest
