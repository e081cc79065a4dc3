/*
 * Shows a small 3D picture on a button, either of a shape file or of a render store handed in by
 * the caller. Load reads the file into a store of the tile's own, MakeViewPoint then sets up a
 * polar view for files or a camera view from three rotation angles, and paint draws the store
 * through that view over the button. A resize makes the view point anew.
 */
#include "planning/thumb_nail_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "exchange/dxf_file_reader.h"
#include "features/three_d_shape.h"
#include "numerics/extents.h"
#include "planning/cartesian_view_point.h"
#include "planning/layout_render_store.h"
#include "planning/plg_file_reader.h"
#include "planning/polar_view_point.h"
#include "planning/port_render_device.h"
#include "planning/three_d_shape_render_object.h"
#include "platform/mfc/c_exception.h"

VANTREL_DEFINE_CLASS(ThumbNailView, HighlightButton)

namespace {
// Half the side of the cube a thumbnail's shape is fitted into.
constexpr double kThumbHalfSize = 8000.0;

std::string UpperExtension(const VString& name) {
    const std::string s = name.str();
    // "box.Dxf" gives "DXF"; a name without a dot gives an empty string, which matches neither
    // reader.
    const std::size_t dot = s.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext;
}
}  // namespace

ThumbNailView::ThumbNailView() = default;

ThumbNailView::ThumbNailView(const VFrame& frame, VWindow* parent, const VString& name)
    : HighlightButton(frame, parent), fileName(name) {
    // Load comes first because MakeViewPoint does nothing without a store.
    Load();
    MakeViewPoint();
}

ThumbNailView::ThumbNailView(const VFrame& frame, VWindow* parent, const VString& name, double x,
                             double y, double z)
    : HighlightButton(frame, parent),
      elevation(10.0),
      azimuth(-10.0),
      angleY(y),
      angleX(x),
      angleZ(z),
      fileName(name) {
    Load();
    MakeViewPoint();
}

ThumbNailView::ThumbNailView(const VFrame& frame, VWindow* parent, RenderStore* store, double o,
                             double p, double k)
    : HighlightButton(frame, parent),
      ownsStore(0),
      renderStore(store),
      camera(1),
      omega(o),
      phi(p),
      kappa(k) {
    // The store comes ready from the caller, so there is nothing to load, and ownsStore 0 keeps
    // the destructor from deleting it.
    MakeViewPoint();
}

ThumbNailView::~ThumbNailView() {
    // The view point was made from the store and the shape object sits in its render list, so both
    // go before the store does.
    viewPoint.reset();
    shapeObject.reset();
    if (ownsStore) delete renderStore;
}

void ThumbNailView::GetAngles(double& x, double& y, double& z) const {
    x = angleX;
    y = angleY;
    z = angleZ;
}

void ThumbNailView::Load() {
    if (fileName.empty()) return;
    // The tile takes its store once the file has been read: a reader's
    // failure passes out of the construction, and no destructor runs then.
    auto store = std::make_unique<LayoutRenderStore>();
    std::unique_ptr<ThreeDShape> shape;
    const std::string ext = UpperExtension(fileName);
    if (ext == "PLG") {
        PlgFileReader reader(fileName.c_str());
        shape.reset(reader.GetShape());
        // Only PLG shapes are turned by the tile's angles; a DXF shape is shown as read.
        if (shape) shape->Rotate(angleX, angleY, angleZ);
    } else if (ext == "DXF") {
        DXFFileReader reader(fileName.c_str());
        int truncated = 0;
        shape.reset(reader.GetShape(truncated));
    }
    renderStore = store.release();
    // Without a shape, as with an unknown extension, the tile keeps an empty store and still gets
    // a view point.
    if (!shape) return;
    // Shape files come in any unit: the tile shows the shape at a size its
    // view point can fill the tile with, seen from 40000 units away.
    Extents room(Point3DDouble(-kThumbHalfSize, -kThumbHalfSize, -kThumbHalfSize));
    room.Add(Point3DDouble(kThumbHalfSize, kThumbHalfSize, kThumbHalfSize));
    // The cube runs from -8000 to 8000 on each axis, well inside the viewing distance of 40000.
    shape->FitInto(room);
    shapeObject = std::make_unique<ThreeDShapeRenderObject>(shape.get(), 1.0);
    renderStore->GetRenderList()->Add(*shapeObject, Point3DDouble(0, 0, 0));
}

void ThumbNailView::MakeViewPoint() {
    viewPoint.reset();
    // Without a store there is no view point, and paint then shows the bare button.
    if (!renderStore) return;
    int w = 0, h = 0;
    getClientSize(w, h);
    if (!camera) {
        auto point = std::make_unique<PolarViewPoint>(renderStore, w, h);
        point->SetDistance(40000);
        point->SetAzimuth(azimuth);
        point->SetElevation(elevation);
        // The shape fills the tile whatever its size in file units.
        point->SetZoom(point->FitZoom(w, h));
        viewPoint = std::move(point);
        return;
    }
    // The angles are in degrees, while the sine and cosine calls below take radians.
    const double d2r = M_PI / 180.0;
    const double o = omega * d2r, p = phi * d2r, k = kappa * d2r;
    const double m[3][3] = {{std::cos(p) * std::cos(k),
                             std::cos(o) * std::sin(k) + std::sin(o) * std::sin(p) * std::cos(k),
                             std::sin(o) * std::sin(k) - std::cos(o) * std::sin(p) * std::cos(k)},
                            {-std::cos(p) * std::sin(k),
                             std::cos(o) * std::cos(k) - std::sin(o) * std::sin(p) * std::sin(k),
                             std::sin(o) * std::cos(k) + std::cos(o) * std::sin(p) * std::sin(k)},
                            {std::sin(p), -std::sin(o) * std::cos(p), std::cos(o) * std::cos(p)}};
    // The row vector (0, -40000, 0) times the rotation.
    Point3DDouble eye(-40000 * m[1][0], -40000 * m[1][1], -40000 * m[1][2]);
    // A row of a rotation matrix has length 1, so len is 40000 but for rounding and never zero.
    // With all angles 0 the eye is (0, -40000, 0) and the direction (0, 1, 0).
    const double len = std::sqrt(eye.x() * eye.x() + eye.y() * eye.y() + eye.z() * eye.z());
    auto point = std::make_unique<CartesianViewPoint>(renderStore, w, h);
    point->SetEye(eye);
    point->SetViewDirection(Point3DDouble(-eye.x() / len, -eye.y() / len, -eye.z() / len));
    // Eye and direction say nothing about the turn around the line of sight. With kappa 0 the
    // matrix row used is (0, cos omega, sin omega), so phi leaves no trace in the eye and has to
    // come in as roll: (0, 20, 0) gives roll -20. Angles outside these three cases set no roll.
    if (omega == 90 && phi == 0)
        point->SetRoll(kappa);
    else if (omega == -90 && phi == 0)
        point->SetRoll(-kappa);
    else if (kappa == 0 && phi != 0)
        point->SetRoll(-phi);
    point->SetZoom(6.0);
    viewPoint = std::move(point);
}

int ThumbNailView::paint() {
    HighlightButton::paint();
    if (!viewPoint) return 1;
    // Runs once per tile; later sizes go through resized, whose new view point fits itself. The
    // camera view keeps its fixed zoom.
    if (!fitted && !camera) {
        // Fitted once the tile has its size.
        int w = 0, h = 0;
        getClientSize(w, h);
        viewPoint->SetViewportSize(w, h);
        viewPoint->SetZoom(viewPoint->FitZoom(w, h));
        fitted = 1;
    }
    // A CException from the drawing stays here: the button painted above remains, and paint still
    // returns 1.
    try {
        PortRenderDevice::DrawInWindow(*this, *viewPoint);
    } catch (const CException&) {
    }
    return 1;
}

int ThumbNailView::resized(int w, int h) {
    HighlightButton::resized(w, h);
    // A view point takes the client size when it is made, so a new size needs a new one.
    MakeViewPoint();
    return 1;
}
