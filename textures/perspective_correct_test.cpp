#include "textures/perspective_correct.h"

#include "features/material.h"
#include "imaging/image.h"
#include "model/project.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_ord_collect.h"
#include "textures/plane_photo_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

namespace {

using namespace plane_photo;

// The corrected image has the photograph's size and grey 128 off the faces;
// a pixel in a face's image triangle samples the photograph where the point
// of the 3D face at the same triangle coordinates is seen.
TEST_F(PlanePhoto, CorrectedPixelsReprojectTheFacePoints) {
    Project project;
    Material material;
    material.SetPhotograph(&photo);
    for (auto& f : facets) f->SetMaterial(&material);
    testsupport::TempFolder folder;
    const std::string file = folder.file("plane.bmp");
    std::ofstream(file) << "x";
    // The texturing photograph must have its file; the pixels stay in memory.
    photo.SetFileName(file.c_str());
    photo.SetImage(Render());

    VOrdCollect given;
    for (VObject* f : features) given.add(f);
    PerspectiveCorrect correct(&project, &photo, &given, 0);
    ASSERT_EQ(correct.Extract(), 1);
    std::unique_ptr<Image> out(static_cast<Image*>(correct.GetResult()));
    int w = 0, h = 0;
    out->GetSize(w, h);
    EXPECT_EQ(w, kPhotoW);
    EXPECT_EQ(h, kPhotoH);
    std::vector<unsigned char> row(w);
    ASSERT_TRUE(out->GetRow(5, 0, row.data()));
    EXPECT_EQ(row[5], 128);

    // Face ABC: corners A (0, 0), B (1, 0), C (0, -0.5).
    const double A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {0, -0.5, 0};
    double a[2], b[2], c[2];
    ProjectPixel(A, a[0], a[1]);
    ProjectPixel(B, b[0], b[1]);
    ProjectPixel(C, c[0], c[1]);
    double worst = 0.0;
    for (double t = 0.05; t < 0.6; t += 0.1)
        for (double s = 0.05; s < 0.4; s += 0.1) {
            float x = float(a[0] + t * (b[0] - a[0]) + s * (c[0] - a[0]));
            float y = float(a[1] + t * (b[1] - a[1]) + s * (c[1] - a[1]));
            const double P[3] = {A[0] + t * (B[0] - A[0]) + s * (C[0] - A[0]),
                                 A[1] + t * (B[1] - A[1]) + s * (C[1] - A[1]), 0.0};
            double ex, ey;
            ProjectPixel(P, ex, ey);
            ASSERT_EQ(correct.MapToPhoto(x, y), 1);
            worst = std::max(worst, std::hypot(x - ex, y - ey));
        }
    EXPECT_LT(worst, 0.5);
    for (auto& f : facets) f->SetMaterial(nullptr);
}

}  // namespace
