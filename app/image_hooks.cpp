#include "app/image_hooks.h"

#include "imaging/image.h"
#include "model/photograph.h"
#include "platform/mfc/c_exception.h"
#include "services/user_terminated_exception.h"

namespace {

Image* OpenImage(const char* path) {
    // Nothing is read yet: the header on the first size query.
    return new Image(VString(path), 0);
}

void DestroyImage(Image* image) {
    delete image;
}

// A file that is missing or no image has no size; the photograph keeps the
// one it stored.
bool ImageSize(Image* image, int& width, int& height) {
    try {
        image->GetSize(width, height);
    } catch (const UserTerminatedException&) {
        throw;
    } catch (const CException&) {
        return false;
    }
    return width > 0 && height > 0;
}

bool ImageIsPhotoCD(Image* image) {
    return image->IsPhotoCD() != 0;
}

void ImagePhotoCDResolution(Image* image, int width, int height) {
    image->SetPhotoCDResolution(width, height);
}

}  // namespace

const PhotographImageHooks& ImageFileHooks() {
    static const PhotographImageHooks hooks = [] {
        PhotographImageHooks h;
        h.open = OpenImage;
        h.destroy = DestroyImage;
        h.getSize = ImageSize;
        h.isPhotoCD = ImageIsPhotoCD;
        h.setPhotoCDResolution = ImagePhotoCDResolution;
        return h;
    }();
    return hooks;
}
