#pragma once

#include "planning/layout_render_store.h"

// The layout render store of one camera station: the world object, that
// station's symbol and every restriction plane.
class CameraStnRenderStore : public LayoutRenderStore {
    VANTREL_CLASS(CameraStnRenderStore)
  public:
    CameraStnRenderStore() = default;
    CameraStnRenderStore(CameraStation* station, CameraLayout* layout);

    void Build() override;
    CameraStation* GetStation() const { return station; }

  protected:
    bool Draws(const CameraStation* candidate) const override;
    void Rescale() override;

  private:
    CameraStation* station = nullptr;
};

VANTREL_CLASS_RECORD(CameraStnRenderStore);
