#pragma once

#include <memory>

#include "platform/views/v_string.h"
#include "windows/highlight_button.h"

class RenderStore;
class RenderViewPoint;
class ThreeDShapeRenderObject;

// A tile of the shape chooser that draws a shape (or a given render store)
// through a view point of its own: a shape file seen from above at the
// side, one orientation of it, or a camera's view.
class ThumbNailView : public HighlightButton {
    VANTREL_CLASS(ThumbNailView)

  public:
    ThumbNailView();
    // A shape file: elevation 40, azimuth -40.
    ThumbNailView(const VFrame& frame, VWindow* parent, const VString& fileName);
    // One orientation (degrees about x, y and z) of a shape file: elevation
    // 10, azimuth -10.
    ThumbNailView(const VFrame& frame, VWindow* parent, const VString& fileName, double angleX,
                  double angleY, double angleZ);
    // A camera at omega, phi, kappa (degrees) over a store it does not own.
    ThumbNailView(const VFrame& frame, VWindow* parent, RenderStore* store, double omega,
                  double phi, double kappa);
    ~ThumbNailView() override;

    VString GetFileName() const { return fileName; }
    void GetAngles(double& x, double& y, double& z) const;
    RenderViewPoint* GetViewPoint() const { return viewPoint.get(); }
    int HasShape() const { return shapeObject != nullptr; }

    int paint() override;
    int resized(int w, int h) override;

  private:
    void Load();
    void MakeViewPoint();

    int ownsStore = 1;
    double elevation = 40.0;
    double azimuth = -40.0;
    double angleY = 0.0, angleX = 0.0, angleZ = 0.0;
    std::unique_ptr<RenderViewPoint> viewPoint;
    RenderStore* renderStore = nullptr;
    VString fileName;
    std::unique_ptr<ThreeDShapeRenderObject> shapeObject;
    int camera = 0;
    int fitted = 0;
    double omega = 0, phi = 0, kappa = 0;
};

VANTREL_CLASS_RECORD(ThumbNailView);
