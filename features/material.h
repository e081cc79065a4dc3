#pragma once

// The appearance of object points and features in the 3D viewer and in
// exported model files. The project lists its materials; points and features
// point into that list, and a null pointer means the shared default.

#include "features/colour.h"
#include "platform/views/v_string.h"

class Photograph;

class Material : public VObject {
    VANTREL_CLASS(Material)
  public:
    // Sources of the diffuse colour.
    enum DiffuseType { FixedColor = 0, PhotoTexture = 1, PhotoColor = 2 };

    // "White": fixed white diffuse colour, the other colours black, shininess 0.
    Material();
    Material(const Material& other);
    Material& operator=(const Material& other);
    // Name, diffuse type, photograph, the four colours and the shininess.
    void CopyFrom(const Material& other);

    VString& GetName() { return name; }
    const VString& GetName() const { return name; }
    void SetName(const VString& text) { name = text; }
    int GetDiffuseType() const { return diffuseType; }
    void SetDiffuseType(int type) { diffuseType = type; }
    Photograph* GetPhotograph() const { return photograph; }
    void SetPhotograph(Photograph* photo) { photograph = photo; }

    void GetColours(Colour& outAmbient, Colour& outDiffuse, Colour& outSpecular,
                    Colour& outEmissive, double& outShininess) const;
    void SetColours(const Colour& newAmbient, const Colour& newDiffuse, const Colour& newSpecular,
                    const Colour& newEmissive, double newShininess);

    // Same appearance; the name takes no part (a rename is not a change).
    bool isEqual(const VObject* other) const override;

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    double shininess = 0.0;
    VString name;
    Photograph* photograph = nullptr;  // not owned
    int diffuseType = FixedColor;
    Colour emissive;
    Colour specular;
    Colour diffuse{255, 255, 255};
    Colour ambient;
};

VANTREL_CLASS_RECORD(Material);

// The program's one default material: it stands for every point and feature
// that holds none. Never stored in a project.
extern Material defaultMaterial;
