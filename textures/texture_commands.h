#pragma once

// The main view's commands over the photograph window in front: Export
// Ortho-Photo (the Extract Image Texture dialog on its selected faces) and
// Image Enhance (the Image Enhancement dialog on the image it shows).

class MdiPhotoView;
class Project;
class VWindow;

// Message 634 unless a surface element is selected on a photograph whose
// station is oriented.
void ExportOrthoPhoto(VWindow* parent, MdiPhotoView* window, Project* project);
void ImageEnhance(VWindow* parent, MdiPhotoView* window);
