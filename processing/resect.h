#pragma once

// Space resection: orients one photograph from the control points marked on
// it, in a small working project of its own (a copy of the photograph's
// camera, of its station, a photograph with the same image size and
// fiducial marks, and a copy of every control point marked on it). Three
// control points are solved in closed form; more refine that by one bundle
// pass in which the chosen camera values are free. Only a run that
// succeeded writes its results back into the given project.
//
// Flag word of the camera values to re-estimate: the free-parameter bits of
// ProjectVariances (focal length 0x1, principal point 0x2 | 0x4, format
// 0x8 | 0x10).

#include "numerics/point_3d_double.h"
#include "numerics/transform.h"

class Camera;
class CameraStation;
class MarkedPoint;
class Photograph;
class Progress;
class Project;

class Resect : public Transform {
    VANTREL_CLASS(Resect)
  public:
    Resect();
    // Builds the working project; a CException while doing so deletes what
    // was made and passes on. The photograph must have a camera.
    Resect(Project* origProj, Photograph* origPh, int focal, int principalPoint, int format);
    Resect(const Resect&) = delete;
    Resect& operator=(const Resect&) = delete;
    ~Resect() override;

    // 1 when the photograph was resected and the results written back.
    int Run();

    // The bundle pass's callback: 0 past 12 iterations, above an error of
    // 5000, or when the error more than doubles.
    int OnIteration(int iteration, double error);
    // RMS distance in pixels between the marks and their points'
    // projections; -1 when nothing can be measured.
    static double RmsError(Photograph* photograph);

    double GetRmsError() const { return rmsError; }
    int GetFlags() const { return flags; }
    int GetControlCount() const { return controlCount; }
    Project* GetWorkingProject() const { return workingProject; }
    Photograph* GetWorkingPhotograph() const { return photo; }

  private:
    void Init();
    void SetupPhotograph(Photograph* newPhoto, Camera* newCamera, CameraStation* newCs);
    void CopyControlPoints();
    void DeleteWorkingProject();
    int Solve();
    int ClosedForm(Progress* progress, int& stepCounter);
    void ChooseTriples();
    int BestOfTriples();

    int tripleCount = 0;
    Project* origProj = nullptr;
    Photograph* origPh = nullptr;
    int triples[4][3] = {};
    double rmsError = 1.0e10;
    int flags = 0;
    CameraStation* givenStation = nullptr;
    int lastIteration = 0;
    double lastError = 0.0;
    int controlCount = 0;
    Project* workingProject = nullptr;
    Photograph* photo = nullptr;
    CameraStation* cameraStation = nullptr;
};

VANTREL_CLASS_RECORD(Resect);
