#pragma once

// The photograph chosen to texture one triangular face, with how the face
// is to be written (its mode) and, once measured, the face's longest edge
// in object space and that edge's length in pixels on the photograph.

#include "platform/views/v_object.h"

class Photograph;
class SurfaceElement;

class TexturedFacePhoto : public VObject {
    VANTREL_CLASS(TexturedFacePhoto)
  public:
    // For the class record only.
    TexturedFacePhoto();
    TexturedFacePhoto(Photograph* photo, SurfaceElement* face, int mode);

    // Needs a photograph and a face; a corner without an approximation, or
    // an edge end not marked on the photograph, leaves the lengths as they
    // were.
    void Measure();

    Photograph* GetPhotograph() const { return photograph; }
    SurfaceElement* GetFace() const { return face; }
    int GetMode() const { return mode; }
    double GetEdgeLength3D() const { return edgeLength3D; }
    double GetEdgeLength2D() const { return edgeLength2D; }
    // Pixels per object unit along the longest edge; -1 without a 3D length.
    double GetResolution() const;

  private:
    Photograph* photograph = nullptr;
    SurfaceElement* face = nullptr;
    int mode = 0;
    double edgeLength3D = 0.0;
    double edgeLength2D = 0.0;
};

VANTREL_CLASS_RECORD(TexturedFacePhoto);
