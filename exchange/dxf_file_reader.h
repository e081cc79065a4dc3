#pragma once

// Reads the ENTITIES section of a DXF text file into a reference shape:
// POINTs become named points, LINEs lines, 3DFACEs triangles, and TEXTs
// name the nearest point. The caller takes the shape.

#include "platform/views/v_object.h"

#include "numerics/point_3d_double.h"
#include "services/code_page.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

class ThreeDShape;
class WorldObject;

class DXFFileReader : public VObject {
    VANTREL_CLASS(DXFFileReader)
  public:
    // The most POINT, LINE and 3DFACE entities a shape takes.
    static constexpr int kMaxEntities = 2500;

    DXFFileReader();
    // Keeps the pointer; the caller keeps the path alive.
    explicit DXFFileReader(const char* path);
    DXFFileReader(const DXFFileReader&) = delete;
    DXFFileReader& operator=(const DXFFileReader&) = delete;
    ~DXFFileReader() override;

    // The world object's DXF reader: its shape and truncated flag.
    static void ReadInto(WorldObject& world, const char* path);

    // Reads the file on the first call; null when it held nothing usable.
    ThreeDShape* GetShape(int& truncated);
    // Reads anew; the previous shape is deleted.
    void Read(int& truncated);
    // The same from text in memory (the shape is named with the path).
    void ReadText(const std::string& text, int& truncated);

  private:
    struct Group {
        int code = 0;
        std::string value;
    };
    using Entity = std::vector<Group>;
    struct Label {
        Point3DDouble position;
        std::string text;
    };

    void ReadStream(std::istream& in, int& truncated);
    bool ReadGroup(std::istream& in, Group& group);
    bool ReadEntity(std::istream& in, Entity& entity);
    bool FindEntitiesSection(std::istream& in);
    bool ReadEntities(std::istream& in, int& truncated);
    bool ReadPoint(const Entity& entity);
    bool ReadLine(const Entity& entity);
    bool Read3DFace(const Entity& entity);
    bool ReadTextLabel(const Entity& entity);
    static bool ReadXYZ(const Entity& entity, int k, Point3DDouble& out);
    void ApplyTextLabels();

    std::vector<Label> textLabels;
    int pointCounter = 0;
    // Text of the file is UTF-8 (from R2007 on) or in its $DWGCODEPAGE,
    // Windows-1252 when the header names none.
    bool utf8Text = false;
    std::unique_ptr<code_page::DxfCodePage> codePage;
    Group heldOver;
    bool hasHeldOver = false;
    int faceColour = 0;
    ThreeDShape* shape = nullptr;  // handed to the caller
    const char* path = nullptr;
};

VANTREL_CLASS_RECORD(DXFFileReader);
