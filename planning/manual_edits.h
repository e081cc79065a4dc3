#pragma once

// What the manual orientation panels ask of their window: the edits of the
// camera and station, each with the value and an interim flag (1 while a
// wheel is being stepped, 0 once the user has finished), and the switches.
class ManualEdits {
  public:
    virtual ~ManualEdits() = default;

    // Millimetres.
    virtual void SetFocalLength(double value, int interim) = 0;
    virtual void SetPrincipalPointX(double value, int interim) = 0;
    virtual void SetPrincipalPointY(double value, int interim) = 0;
    virtual void SetFormatWidth(double value, int interim) = 0;
    virtual void SetFormatHeight(double value, int interim) = 0;
    // Degrees.
    virtual void SetTilt(double value, int interim) = 0;
    // Metres.
    virtual void SetDistance(double value, int interim) = 0;

    virtual void SetScaleLock(int on) = 0;
    virtual void SetFineAdjust(int on) = 0;
    virtual void SetHoldImage(int on) = 0;
    virtual void ShowCameraPanel(int on) = 0;
    virtual void SetMoveTogether(int on) = 0;
};
