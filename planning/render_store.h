#pragma once

#include "planning/render_list.h"
#include "platform/views/v_object.h"

// The render objects of one model source and the render list that draws
// them. Stores own their render objects.
class RenderStore : public VObject {
    VANTREL_CLASS(RenderStore)
  public:
    RenderStore();
    ~RenderStore() override;
    RenderStore(const RenderStore&) = delete;
    RenderStore& operator=(const RenderStore&) = delete;

    RenderList* GetRenderList() const { return renderList; }
    virtual void Rebuild() = 0;

  protected:
    RenderList* renderList;
};

VANTREL_CLASS_RECORD(RenderStore);
