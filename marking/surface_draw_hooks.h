#pragma once

class Feature;
class MarkedPoint;
class PhotoView;

// What the point manager asks of surface drawing: on which facet a new
// surface point lies, and the follow-up of moved marks and new facets. The
// surface draw manager implements it.
class SurfaceDrawHooks {
  public:
    SurfaceDrawHooks() = default;
    SurfaceDrawHooks(const SurfaceDrawHooks&) = delete;
    SurfaceDrawHooks& operator=(const SurfaceDrawHooks&) = delete;
    virtual ~SurfaceDrawHooks() = default;

    virtual void SetPhotoView(PhotoView* view) = 0;
    virtual void ClearCurrentFacet() = 0;
    // Puts the mark's surface point on the facet under it; 0 when there is
    // none to put it on.
    virtual int MarkFirstSurfacePoint(MarkedPoint* mark) = 0;
    virtual void MarkMoved(MarkedPoint* mark) = 0;
    virtual void SelectFacetOfMark(MarkedPoint* mark) = 0;
    virtual void FacetAdded(Feature* feature) = 0;
};
