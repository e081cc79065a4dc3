#pragma once

#include <memory>
#include <vector>

#include "planning/render_store.h"

class BasicAffine;
class Feature;
class ObjectPoint;
class Project;
class RenderObject;
class VOrdCollect;

// The render store of a project: its object points, lines and surface
// elements that have positions, through the coordinate transform.
class ProjectRenderStore : public RenderStore {
    VANTREL_CLASS(ProjectRenderStore)
  public:
    ProjectRenderStore() = default;
    explicit ProjectRenderStore(Project* project);
    ~ProjectRenderStore() override;

    // Progress steps may throw UserTerminatedException.
    void Build();
    // Each 1 when the object has (or got) a render object, else 0.
    int AddPoint(ObjectPoint* point);
    int AddFeature(Feature* feature);
    int UpdatePoint(ObjectPoint* point);
    int UpdateFeature(Feature* feature);
    int RemovePoint(ObjectPoint* point);
    int RemoveFeature(Feature* feature);
    void SetPointState(ObjectPoint* point, int bits, int on);
    void SetPointsState(const VOrdCollect& points, int bits, int on);
    void ClearAll();
    // With a new render list.
    void Rebuild() override;

    ProjectRenderStore& SetProject(Project* value);
    ProjectRenderStore& SetTransform(BasicAffine* value);
    ProjectRenderStore& SetShowPoints(int value);
    ProjectRenderStore& SetShowLines(int value);
    ProjectRenderStore& SetShowSurfaces(int value);

    // The render object of a point or feature, or null.
    RenderObject* FindPoint(const ObjectPoint* point) const;
    RenderObject* FindFeature(const Feature* feature) const;
    int PointCount() const { return static_cast<int>(pointTable.size()); }
    int LineCount() const { return static_cast<int>(lineTable.size()); }

  private:
    struct Entry {
        std::unique_ptr<RenderObject> object;
        VObject* model;
    };
    using Table = std::vector<Entry>;

    // Adds a built render object at the origin, or drops one without a
    // kernel object.
    void Enter(Table& table, std::unique_ptr<RenderObject> object, VObject* model);
    void Take(Table& table, const VObject* model);
    Table* TableOf(const Feature* feature);
    void RefreshPoint(ObjectPoint* point, RenderObject* object);
    void RefreshFeature(Feature* feature, RenderObject* object);

    BasicAffine* transform = nullptr;
    Table pointTable;
    Table lineTable;
    Table surfaceTable;
    int showPoints = 1;
    int showSurfaces = 0;
    int showLines = 1;
    Project* project = nullptr;
};

VANTREL_CLASS_RECORD(ProjectRenderStore);
