#include "app/image_hooks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/app_test_support.h"
#include "model/photograph.h"

namespace {

using apptest::AppTest;

// Photographs learn their sizes from their files through the hooks; a file
// that is missing or no image leaves the stored size alone.
TEST_F(AppTest, PhotographsReadTheirSizesThroughTheImageHooks) {
    const PhotographImageHooks saved = Photograph::GetImageHooks();
    Photograph::SetImageHooks(ImageFileHooks());
    apptest::WriteBmp(dir / "photo.bmp", 40, 20, 60);
    std::ofstream(dir / "text.bmp") << "no image";
    struct Case {
        const char* file;
        int width, height;
    } cases[] = {{"photo.bmp", 40, 20}, {"text.bmp", 7, 5}, {"missing.bmp", 7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Photograph photo((dir / c.file).string().c_str());
        photo.SetImageSize(7, 5);
        photo.GetImage();
        int w = 0, h = 0;
        photo.GetImageSize(w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_FALSE(photo.IsPhotoCD());
    }
    Photograph::SetImageHooks(saved);
}

}  // namespace
