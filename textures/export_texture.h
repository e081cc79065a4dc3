#pragma once

// The Extract Image Texture dialog: the ortho-image of the selected faces
// of one photograph onto the plane of three mapping points, a small
// preview, and the full texture written to an image file of the format its
// extension names. Runs modally from its constructor; it is shown only
// when the first preview succeeds.

#include <memory>
#include <string>

#include "windows/oru_dialog.h"

class Image;
class ImageView;
class Photograph;
class Project;
class VButton;
class VEditLine;
class VOrdCollect;
class VTextBox;

class ExportTexture : public OruDialog {
    VANTREL_CLASS(ExportTexture)
  public:
    // No window: for the class record.
    ExportTexture();
    // points: the mapping-plane points, kept by the caller and filled by the
    // dialog (the first selected feature's corners when empty).
    ExportTexture(VWindow* parent, VOrdCollect* features, VOrdCollect* points, Photograph* photo,
                  Project* project);
    ~ExportTexture() override;

    // Writes the image to the path in the format its extension names: a
    // temporary file beside the target is written, checked and renamed over
    // it, so that a failed save leaves the old file as it was. Reports a
    // failure by its message; true when the file is in place.
    static bool SaveImage(Image& image, const std::string& path);

    int close() override;

  private:
    void PreviewPressed();
    void ExtractPressed();
    void ClosePressed();
    void HelpPressed();
    void WidthChanged();
    void HeightChanged();
    // The height edit shows the height the texture will have.
    void ShowPlannedHeight();
    int PlannedHeight(int outWidth);
    // From the point ids of edit 53; message 652 and false for fewer than 3.
    bool ReadMappingPoints();
    // A new texture (owned by the caller) or null after message 638.
    Image* Extract(int width, int bilinear);
    void UpdateTexts(int facesUsed, int surfaceCount);
    void ShowTexture(Image* texture, int captionId);

    VOrdCollect* features = nullptr;
    VOrdCollect* points = nullptr;
    Photograph* photograph = nullptr;
    Project* project = nullptr;
    std::unique_ptr<Image> texture;
    ImageView* view = nullptr;  // owned as a child window
    int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    int dialogWidth = 0, dialogHeight = 0;
    double aspect = 1.0;
    int linking = 0;  // a size edit being set from the other
    std::unique_ptr<VTextBox> photoNumber, faceCount, sizeText, caption;
    std::unique_ptr<VEditLine> pointIds, rotation, width, height;
    std::unique_ptr<VButton> preview, extract, closeButton, help;
};

VANTREL_CLASS_RECORD(ExportTexture);
