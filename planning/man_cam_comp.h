#pragma once

#include <memory>

#include "windows/oru_dialog.h"

class Camera;
class ManualEdits;
class ThumbWheel;
class VCheckBox;
class VTextBox;

// The camera panel of the manual orientation window: focal length,
// principal point and format size of the photograph's camera in
// millimetres, each on a wheel whose step keeps in proportion to its value,
// and the scale lock. A modeless child of the window.
class ManCamComp : public OruDialog {
    VANTREL_CLASS(ManCamComp)

  public:
    ManCamComp();
    ManCamComp(VWindow* parent, ManualEdits* owner, Camera* camera);
    ~ManCamComp() override;

    void SetCamera(Camera* camera);
    Camera* GetCamera() const { return camera; }
    void RefreshFocalLength();
    void ScaleSteps(double factor);
    void Enable(int on);
    // Unchecks the lock box and switches the window's scale lock off.
    void ClearLock();

    ThumbWheel* FocalLengthWheel() const { return focalLength.get(); }

    // The snap of a wheel from a fraction of its value: the product rounded
    // down to one significant digit (23.7 gives 20, 0.0237 gives 0.02).
    static double RoundToOneDigit(double s);
    // Increment 10 s and resolution s, with s the setting's fraction (section
    // Inverse, default 0.0003) of the value, rounded to one digit; a value
    // of 1e-10 or less leaves the wheel as it is.
    static void SetPerCentSnap(ThumbWheel& wheel, const char* key, double value);
    // Increment 10 s and resolution s, with s the setting (default 0.01).
    static void SetFixedSnap(ThumbWheel& wheel, const char* key);

  private:
    void Reload(ThumbWheel& wheel, double value, const char* key, double base);
    double Current(const ThumbWheel* wheel) const;
    void Step(ThumbWheel* wheel);
    void Done(ThumbWheel* wheel);
    void Forward(ThumbWheel* wheel, double value, int interim);
    void LockClicked();

    int updating = 1;
    ManualEdits* owner = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<VTextBox> texts[8];
    std::unique_ptr<VCheckBox> lockBox;
    std::unique_ptr<ThumbWheel> principalY;
    std::unique_ptr<ThumbWheel> principalX;
    std::unique_ptr<ThumbWheel> formatHeight;
    std::unique_ptr<ThumbWheel> formatWidth;
    std::unique_ptr<ThumbWheel> focalLength;
};

VANTREL_CLASS_RECORD(ManCamComp);
