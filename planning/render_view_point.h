#pragma once

#include <memory>

#include "numerics/point_3d_double.h"
#include "planning/render_kernel.h"
#include "platform/views/v_object.h"
#include "services/registration.h"

class RegisteredObject;
class RenderDevice;
class RenderObject;
class RenderStore;
class VWindow;

// The camera of a planner view: the kernel's view record, the eye, zoom,
// clipping, window and lighting; draws and picks its store's render list and
// converts between screen, kernel and model coordinates.
class RenderViewPoint : public VObject {
    VANTREL_CLASS(RenderViewPoint)
  public:
    // Corner and size of the drawing area.
    struct Viewport {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Centre and size of what the store draws, in pixels.
    struct Extent {
        int centreX = 0, centreY = 0, width = 0, height = 0;
    };

    RenderViewPoint();
    explicit RenderViewPoint(RenderStore* store);
    ~RenderViewPoint() override;
    RenderViewPoint(const RenderViewPoint&) = delete;
    RenderViewPoint& operator=(const RenderViewPoint&) = delete;

    // A click at window pixel (x, y); 1 when it selected something.
    virtual int HandleClick(int x, int y, VWindow* window) { return 0; }
    virtual void Recompute() {}
    virtual void SetRenderStore(RenderStore* store) { renderStore = store; }
    virtual void Draw(RenderDevice& device);
    virtual void SetRoll(double degrees) {}
    virtual void ResetView() {}
    virtual void SetViewDirection(const Point3DDouble& vector) {}
    virtual Point3DDouble GetDirection() const { return direction; }
    virtual void SetEye(Point3DDouble& point) {}
    virtual void SetAzimuth(double degrees) {}
    virtual void SetDistance(double value) {}
    virtual void SetElevation(double degrees) {}

    RenderStore* GetRenderStore() const { return renderStore; }
    void SetParallel(int flag) { parallel = flag; }
    int IsParallel() const { return parallel; }
    RenderKernelView* GetView() const { return view.get(); }
    double GetAzimuth() const { return azimuth; }
    double GetElevation() const { return elevation; }
    double GetDistance() const { return distance; }
    Point3DDouble GetCentre() const { return centre; }
    void SetCentre(const Point3DDouble& point);
    void AddObserver(RegisteredObject* observer);

    void SetZoom(double zoom);
    double GetZoom() const;
    // Kernel zoom from a user's zoom (toKernel) or back.
    double ConvertZoom(double value, int toKernel) const;
    void SetViewport(const Viewport& rectangle);
    void MoveViewport(int x, int y);
    const Viewport& GetViewport();
    void SetViewportSize(int width, int height);
    void GetViewportSize(int& width, int& height) const;
    void SetScreenOffset(int x, int y);
    void GetScreenOffset(int& x, int& y) const;
    void SetClip(int nearClip, int farClip);
    void SetAspect(double width, double height);
    // Near and far planes around a sphere (kernel units).
    void ClipAround(int x, int y, int z, int radius);
    void SetLighting();

    void ComputeDirection();
    void OffsetEye();
    void ScaleToKernel(Point3DDouble& point) const;
    // Parallel projection only.
    double ScreenToWorld(double pixels) const;
    double WorldToScreen(double distance) const;
    double ScreenToModelDistance(double pixels) const;
    // Relative to the window centre.
    void ModelToScreen(const Point3DDouble& point, int fromCentre, double& sx, double& sy) const;
    Point3DDouble ViewToWorld(const Point3DDouble& point) const;
    Point3DDouble ScreenToModel(double x, double y, double depth, int fromCentre) const;

    void Measure(int& width, int& height, int& centreX, int& centreY) const;
    double FitZoom(int width, int height);
    // What Measure finds, as a new rectangle (the caller's).
    std::unique_ptr<Extent> ExtentRectangle() const;
    // A new render object (the caller's) for the kernel object under the
    // point, equal to the store's own one; null over nothing.
    RenderObject* Pick(int x, int y) const;

    void SetXorDrawing(int flag);
    void SetOutlineOnly(int flag);
    void SetPointsAsSquares(int flag);
    void SetHighlightColour(int slot);

  protected:
    double ListScale() const;
    void UpdateScreenAndView();
    void TellObservers();

    int parallel = 0;
    Point3DDouble centre{0, 0, 0};
    std::unique_ptr<Viewport> viewport;
    RenderStore* renderStore = nullptr;
    int roll = 0;
    Point3DDouble direction{0, 0, -1};
    std::unique_ptr<RenderKernelView> view;
    double azimuth = 0;
    Registration registration;
    double distance = 0;
    double elevation = 0;
};

VANTREL_CLASS_RECORD(RenderViewPoint);
