#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "planning/render_store.h"

class CameraLayout;
class CameraStation;
class CenterPoint;
class RenderObject;
class RestrictionPlane;
class ThreeDShapeRenderObject;
class Unsigned32Array;
class VOrdCollect;
class VSet;
class WorldObject;

// The render store of a camera layout: its world object, a station symbol
// per camera station and a flag per restriction plane, with the planner's
// selection of stations, planes, faces and the target marker.
class LayoutRenderStore : public RenderStore {
    VANTREL_CLASS(LayoutRenderStore)
  public:
    // A drawn station: its symbol (owned) and the station.
    struct StationEntry {
        std::unique_ptr<ThreeDShapeRenderObject> symbol;
        CameraStation* station;
    };
    // A restriction plane and whether it is selected.
    struct RestrictionFlag {
        int selected;
        RestrictionPlane* plane;
    };

    // The symbol file's folder is the program's data folder where it holds
    // camera.plg, else the current folder.
    LayoutRenderStore();
    explicit LayoutRenderStore(CameraLayout* layout);
    ~LayoutRenderStore() override;

    virtual void Build();
    // Keeps the symbols and flags of stations and planes still in the
    // layout; only a new station reads the symbol file. A world object that
    // the layout was given since sets the scale again, as Build does.
    void Rebuild() override;

    // Each throws CFileException when the symbol file cannot be read.
    void AddStationSymbol(CameraStation* station);
    void UpdateStation(CameraStation* station);
    void RemoveStationSymbol(CameraStation* station);
    void DeleteStationSymbols();
    void ScaleStationSymbols(double factor);
    void SetWorldObject(WorldObject* world);
    void SetWorldShape(WorldObject* world);
    void AddRestrictionFlag(RestrictionPlane* plane);
    void RemoveRestrictionFlag(RestrictionPlane* plane);
    void DeleteRestrictionFlags();
    int HasStationSymbols() const;

    // 1 when the object is a station symbol, which is then highlighted (or
    // toggled).
    int SelectSymbol(RenderObject* object, int toggle);
    void SelectStation(CameraStation* station);
    void SelectAllSymbols();
    void SelectRestriction(RestrictionPlane* plane);
    // Toggles the highlight of each face's polygon in the world object.
    void SelectShapeFaces(VOrdCollect* faces);
    void DeselectAll();
    void DeselectStations();
    void DeselectRestrictions();
    // New collections, the caller's (not their members).
    VOrdCollect* GetSelectedStations() const;
    VOrdCollect* GetSelectedRestrictions() const;
    Unsigned32Array* GetSelectedShapeFaces() const;
    VSet* GetSelectedSymbols() const;

    void SetTargetMarker(CameraStation* station);
    void DeleteTargetMarker();
    CenterPoint* GetTargetMarker() const { return targetMarker.get(); }
    int IsTargetMarkerSelected() const;

    WorldObject* GetWorldObject() const { return worldObject; }
    ThreeDShapeRenderObject* GetWorldRenderObject() const { return worldRender.get(); }
    // Null until the first plane.
    std::vector<RestrictionFlag>* GetRestrictionTable() const { return restrictionTable.get(); }
    // Null until the first symbol.
    const std::vector<StationEntry>* GetStationTable() const { return cameraStationTable.get(); }
    // The world object's bounding sphere in kernel units: the centre into
    // x, y, z and the radius as the result; 0 without a world object.
    std::int32_t GetWorldBounds(std::int32_t& x, std::int32_t& y, std::int32_t& z) const;
    // The symbol of a station, or null.
    ThreeDShapeRenderObject* SymbolOf(const CameraStation* station) const;

    CameraLayout* GetCameraLayout() const { return cameraLayout; }
    void SetCameraLayout(CameraLayout* layout) { cameraLayout = layout; }
    void SetPlgPath(const std::string& folder) { plgPath = folder; }

  protected:
    // Whether the store draws the station (every one here).
    virtual bool Draws(const CameraStation* station) const;
    // The layout's extents, or the world object's times 3 without stations.
    void ScaleToLayout(bool useStations);
    // The render list's scale for what the store draws.
    virtual void Rescale() { ScaleToLayout(true); }
    void ClearWorldObject();

    CameraLayout* cameraLayout = nullptr;

  private:
    StationEntry* EntryOf(const RenderObject* object) const;
    void PlaceSymbol(ThreeDShapeRenderObject& symbol, CameraStation* station);

    std::unique_ptr<std::vector<StationEntry>> cameraStationTable;
    std::unique_ptr<ThreeDShapeRenderObject> worldRender;
    WorldObject* worldObject = nullptr;
    std::unique_ptr<std::vector<RestrictionFlag>> restrictionTable;
    std::vector<CameraStation*> selectedStations;
    std::string plgPath;
    std::unique_ptr<CenterPoint> targetMarker;
};

VANTREL_CLASS_RECORD(LayoutRenderStore);
