/*
 * Joins a render target, which does the actual drawing, to the quality settings and the clipper it
 * was made for. Update() presents the finished frame, and paints arriving through the window
 * interface go to the same target. That interface is a member of the device and forwards its
 * reference counting, so a reference on either keeps both alive.
 */
#include "platform/d3drm/i_direct3drm_device.h"

#include "platform/d3drm/detail/render_target.h"
#include "platform/d3drm/i_direct_draw_clipper.h"

IDirect3DRMDevice::IDirect3DRMDevice(std::unique_ptr<vantrel::d3drm::RenderTarget> target,
                                     IDirectDrawClipper* clipper, unsigned long w, unsigned long h)
    : target_(std::move(target)), clipper_(clipper), width_(w), height_(h) {
    if (clipper_) clipper_->AddRef();
}

IDirect3DRMDevice::~IDirect3DRMDevice() {
    // Members are destroyed only after this body has run, so the explicit reset is what makes the
    // target go before the clipper's reference is dropped.
    target_.reset();
    if (clipper_) clipper_->Release();
}

void* IDirect3DRMDevice::Interface(REFIID iid) {
    if (iid == IID_IDirect3DRMWinDevice) return &winDevice_;
    return iid == IID_IDirect3DRMDevice ? this : IDirect3DRMObject::Interface(iid);
}

HRESULT IDirect3DRMDevice::SetShades(unsigned long shades) {
    if (shades < 1) return D3DRMERR_BADVALUE;
    shades_ = shades;
    return D3DRM_OK;
}

HRESULT IDirect3DRMDevice::SetQuality(D3DRMRENDERQUALITY quality) {
    quality_ = quality;
    return D3DRM_OK;
}

HRESULT IDirect3DRMDevice::SetTextureQuality(D3DRMTEXTUREQUALITY quality) {
    // Relies on the enum values running in order from nearest to linear-mip-linear. A refused
    // value leaves the earlier setting in place.
    if (quality < D3DRMTEXTURE_NEAREST || quality > D3DRMTEXTURE_LINEARMIPLINEAR)
        return D3DRMERR_BADVALUE;
    textureQuality_ = quality;
    return D3DRM_OK;
}

HRESULT IDirect3DRMDevice::Update() {
    target_->present();
    return D3DRM_OK;
}

std::vector<std::uint32_t> IDirect3DRMDevice::GetImage() const {
    QImage img = target_->image();
    std::vector<std::uint32_t> out;
    out.reserve(size_t(img.width()) * size_t(img.height()));
    // Pixel (x, y) ends up at index y * width + x. The mask clears the alpha byte, so 0xFF336699
    // becomes 0x336699.
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) out.push_back(row[x] & 0xFFFFFFu);
    }
    return out;
}

bool IDirect3DRMDevice::IsWindowDrawn() const {
    return target_->windowDrawn();
}

unsigned long IDirect3DRMWinDevice::AddRef() {
    return device_->AddRef();
}

unsigned long IDirect3DRMWinDevice::Release() {
    return device_->Release();
}

HRESULT IDirect3DRMWinDevice::HandlePaint(VPort* port) {
    device_->target_->handlePaint(port);
    return D3DRM_OK;
}
