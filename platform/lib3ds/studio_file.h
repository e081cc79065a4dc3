#pragma once

// A 3D Studio mesh file built in memory, material records and meshes, and
// written to disk in one go. Values are single precision as the format
// holds them. Each operation reports how it went as a toolkit result.

#include <array>
#include <memory>
#include <string>
#include <vector>

class StudioFile {
  public:
    enum Result { kOk = 0, kNoMemory = 1, kFileError = 17, kTooLarge = 100 };

    struct MaterialRecord {
        std::string name;  // at most 16 characters
        std::array<float, 3> ambient{}, diffuse{}, specular{};
        float shininess = 0.0f;
        float shininessStrength = 1.0f;
        float selfIllumination = 0.0f;  // 0 to 1
        int shading = 3;
        std::string textureName;  // none when empty; at most 12 characters
    };

    struct Face {
        int vertices[3] = {0, 0, 0};
        int flags = 7;
        unsigned smoothing = 0;
        std::string material;
    };

    struct Mesh {
        std::string name;  // at most 10 characters
        std::vector<std::array<float, 3>> vertices;
        std::vector<std::array<float, 2>> textureVertices;
        std::vector<Face> faces;
    };

    StudioFile();
    StudioFile(const StudioFile&) = delete;
    StudioFile& operator=(const StudioFile&) = delete;
    ~StudioFile();

    // kNoMemory when the database could not be made.
    Result Create();
    Result SetMasterScale(float scale);
    Result AddMaterial(const MaterialRecord& material);
    // kTooLarge beyond 65535 vertices or faces.
    Result AddMesh(const Mesh& mesh);
    // Writes the whole database to the path.
    Result Save(const std::string& path);

    // What a file holds, read back: for tests and checks.
    struct Summary {
        float masterScale = 0.0f;
        std::vector<std::string> materials;
        std::vector<std::string> textures;
        std::vector<Mesh> meshes;
    };
    static bool Read(const std::string& path, Summary& out);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
