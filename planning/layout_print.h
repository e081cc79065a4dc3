#pragma once

#include "platform/views/v_location.h"
#include "platform/views/v_object.h"

class CameraLayout;
class CameraStation;
class RenderDevice;
class RenderViewPoint;
class Units;
class VPort;
class VPrinter;

// One printed page of the camera layout for one camera station: the layout
// from the top, the right and the front and the view through the station's
// camera, each in a quarter of the page, with frames, titles, scale ticks,
// the length of one scale division and the station's number.
class LayoutPrint : public VObject {
    VANTREL_CLASS(LayoutPrint)

  public:
    // The orthographic panels' view distance.
    static constexpr double kViewDistance = 400000.0;

    LayoutPrint();
    LayoutPrint(CameraStation* station, CameraLayout* layout, Units* units, RenderDevice* printer,
                VPort* port, const VLocation& pageOrigin, const VLocation& pageSize);

    void Print();
    // Frames, titles and ticks of the four panels of width w and height h
    // whose top left is (x, y); the ticks follow the top view's scale.
    void DrawFrames(RenderViewPoint& top, int x, int y, int w, int h);
    // Prints the length of one division and returns the tick spacing in
    // device units (0: no ticks).
    int DrawDivisions(RenderViewPoint& viewPoint);
    // The division for a model length L: a tenth of the largest power of
    // ten below L, or of five times it when L is more than twice that; 0
    // for a length that is not positive.
    static double DivisionFor(double length);
    // The station's place in the layout's collection, -1 when it is none of
    // its stations.
    int StationNumber() const;
    // Every station of the layout on the printer, two to a page (the upper
    // half, then the lower); returns the pages printed, 0 without stations.
    static int PrintPages(VPrinter& printer, VPort& port, CameraLayout* layout, Units* units);

    // The panel geometry of the page, in device units.
    int PanelWidth() const { return pageSize.x / 2; }
    int PanelHeight() const { return pageSize.y / 2 - pageSize.y / 20; }
    int PanelsLeft() const { return pageOrigin.x; }
    int PanelsTop() const { return pageOrigin.y + pageSize.y / 10; }

  private:
    Units* units = nullptr;
    VPort* port = nullptr;
    CameraLayout* cameraLayout = nullptr;
    VLocation pageSize;
    VLocation pageOrigin;
    RenderDevice* printer = nullptr;
    CameraStation* station = nullptr;
};

VANTREL_CLASS_RECORD(LayoutPrint);
