#pragma once

// A triangular facet over three object points. It carries the surface points
// marked on it and keeps its front side facing the photographs; a facet whose
// material takes its colour from a photograph reports its pixels' mean.

#include "features/feature.h"

#include <cstdint>

class Photograph;
class SurfacePoint;

class SurfaceElement : public Feature {
    VANTREL_CLASS(SurfaceElement)
  public:
    static constexpr std::uint32_t kClassCode = 0x5CB45D60;

    SurfaceElement();
    // The three points in order, then turned to face photo.
    SurfaceElement(VOrdCollect* ops, Photograph* photo);
    // Gives every surface point on it a null facet.
    ~SurfaceElement() override;

    Colour GetColour(Project* project) override;
    void PointChanged() override;
    bool CheckIntegrity(Project* project, VOrdCollect* report, int stage) override;

    bool IsMarkedOn(const Photograph* photo) const;
    int FacesPhoto(Photograph* photo);
    int FacesMarkedPhoto(Photograph* photo, int* notMarked);
    // Exchanges the second and third corner; no undo, no notice.
    void SwapCorners();
    void ReverseCorners() { SwapCorners(); }
    bool AllCornersHaveApproximation() const;
    VOrdCollect* GetSurfacePoints() const { return surfacePointCollection; }
    void AddSurfacePoint(SurfacePoint* sp);
    void RemoveSurfacePoint(SurfacePoint* sp);
    // Moves every surface point of other here (recorded).
    void TakeSurfacePoints(SurfaceElement* other);
    std::uint32_t GetClassCode() const { return classCode; }

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    friend class FeatureCollection;
    SurfaceElement(Probe p);

    bool notifying = false;  // PointChanged in progress (a cycle of facets)
    std::uint32_t classCode = kClassCode;
    VOrdCollect* surfacePointCollection = nullptr;  // owned list, points not owned
};

VANTREL_CLASS_RECORD(SurfaceElement);
