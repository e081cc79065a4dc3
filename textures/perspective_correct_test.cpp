#include "textures/perspective_correct.h"

#include "features/material.h"
#include "imaging/image.h"
#include "model/project.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_ord_collect.h"
#include "textures/plane_photo_test_support.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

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

    // Face ABC: corners A (0, 0), B (1, 0), C (0, -0.5). The expected
    // pixels come from OpenCV's projection with the same lens: its camera
    // looks along +z where ours looks along -z, so x and the decentring
    // terms change sign, and its distortion works on coordinates divided
    // by the focal length.
    std::vector<cv::Point3d> object;
    const double A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {0, -0.5, 0};
    std::vector<std::pair<double, double>> ts;
    for (double t = 0.05; t < 0.6; t += 0.1)
        for (double s = 0.05; s < 0.4; s += 0.1) ts.emplace_back(t, s);
    for (const double* P : {A, B, C}) object.emplace_back(P[0], P[1], P[2]);
    for (auto [t, s] : ts)
        object.emplace_back(A[0] + t * (B[0] - A[0]) + s * (C[0] - A[0]),
                            A[1] + t * (B[1] - A[1]) + s * (C[1] - A[1]), 0.0);
    cv::Matx33d R;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) R(r, c) = rot[r][c];
    const cv::Vec3d S(station0[0], station0[1], station0[2]);
    cv::Vec3d rvec;
    cv::Rodrigues(R, rvec);
    const cv::Vec3d tvec = -(R * S);
    const double mmPerPixel = 36.0 / kPhotoW;
    const cv::Matx33d K(-kF / mmPerPixel, 0, 18.0 / mmPerPixel, 0, kF / mmPerPixel,
                        12.0 / mmPerPixel, 0, 0, 1);
    const std::vector<double> lens = {-kK1 * kF * kF, -kK2 * kF * kF * kF * kF, kF * kP2, kF * kP1};
    std::vector<cv::Point2d> seen;
    cv::projectPoints(object, rvec, tvec, K, lens, seen);
    const cv::Point2d a = seen[0], b = seen[1], c = seen[2];
    double worst = 0.0;
    for (std::size_t i = 0; i < ts.size(); ++i) {
        const auto [t, s] = ts[i];
        float x = float(a.x + t * (b.x - a.x) + s * (c.x - a.x));
        float y = float(a.y + t * (b.y - a.y) + s * (c.y - a.y));
        ASSERT_EQ(correct.MapToPhoto(x, y), 1);
        worst = std::max(worst, std::hypot(x - seen[i + 3].x, y - seen[i + 3].y));
    }
    EXPECT_LT(worst, 0.5);
    for (auto& f : facets) f->SetMaterial(nullptr);
}

}  // namespace
