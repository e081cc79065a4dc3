/*
 * Copies, compares and stores the appearance values of a material. Copy constructor and assignment
 * both go through CopyFrom, so a new field has to be added there, in putTo and getFrom, and in
 * isEqual if it affects the appearance. The stored fields carry no names: putTo and getFrom must
 * keep the same order. Copies share the photograph pointer.
 */
#include "features/material.h"

#include "features/feature_archive.h"
#include "model/photograph.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(Material, VObject)

Material defaultMaterial;

Material::Material() : name("White") {}

Material::Material(const Material& other) : VObject(other) {
    CopyFrom(other);
}

Material& Material::operator=(const Material& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

void Material::CopyFrom(const Material& other) {
    if (&other == this) return;
    name = other.name;
    diffuseType = other.diffuseType;
    photograph = other.photograph;
    ambient = other.ambient;
    diffuse = other.diffuse;
    specular = other.specular;
    emissive = other.emissive;
    shininess = other.shininess;
}

void Material::GetColours(Colour& outAmbient, Colour& outDiffuse, Colour& outSpecular,
                          Colour& outEmissive, double& outShininess) const {
    outAmbient = ambient;
    outDiffuse = diffuse;
    outSpecular = specular;
    outEmissive = emissive;
    outShininess = shininess;
}

void Material::SetColours(const Colour& newAmbient, const Colour& newDiffuse,
                          const Colour& newSpecular, const Colour& newEmissive,
                          double newShininess) {
    ambient = newAmbient;
    diffuse = newDiffuse;
    specular = newSpecular;
    emissive = newEmissive;
    shininess = newShininess;
}

bool Material::isEqual(const VObject* other) const {
    if (!other || !other->isA(MaterialCls)) return false;
    const auto* m = static_cast<const Material*>(other);
    // These count for every diffuse type. The shininess is compared exactly, without a tolerance.
    if (m->diffuseType != diffuseType || !m->specular.isEqual(&specular) ||
        !m->emissive.isEqual(&emissive) || m->shininess != shininess)
        return false;
    // With a fixed colour the photograph is ignored. With the photograph types it is the other way
    // round: two textures from the same photograph are equal even if one has a red diffuse colour
    // and the other a white one.
    if (diffuseType == FixedColor)
        return m->ambient.isEqual(&ambient) && m->diffuse.isEqual(&diffuse);
    return m->photograph == photograph;
}

void Material::putTo(VArchiver& archive) {
    archive << 1.1;
    archive.putObject(&name);
    archive << diffuseType;
    archive.putObject(photograph);
    archive.putObject(&ambient);
    archive.putObject(&diffuse);
    archive.putObject(&specular);
    archive.putObject(&emissive);
    archive << shininess;
}

void Material::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &MaterialCls, 1.0, 1.1);
    // A failed read ends the method at once, and the fields not yet reached keep their earlier
    // values.
    if (!ReadInto(archive, name)) return;
    archive >> diffuseType;
    photograph = ReadReference<Photograph>(archive, PhotographCls);
    if (!ReadInto(archive, ambient) || !ReadInto(archive, diffuse) ||
        !ReadInto(archive, specular) || !ReadInto(archive, emissive))
        return;
    // A 1.0 record ends after the emissive colour, so reading on would consume bytes that belong
    // to whatever follows. The substitute is 0.5, not the 0.0 of a new material.
    if (version >= 1.1)
        archive >> shininess;
    else
        shininess = 0.5;
}
