/*
 * Draws the layout's restriction planes and toggles the one that is clicked. Both methods wrap
 * each entry of the store's table in a temporary VisibleRestriction that points at the entry's own
 * flag, so a selection made by a click shows at the next draw.
 */
#include "planning/restriction_render.h"

#include "planning/layout_render_store.h"
#include "planning/layout_view_point.h"
#include "planning/visible_restriction.h"

VANTREL_DEFINE_UNSTORED_CLASS(RestrictionRender, VObject)

void RestrictionRender::Draw(RenderDevice& window) const {
    if (viewPoint == nullptr || renderStore == nullptr) return;
    auto* table = renderStore->GetRestrictionTable();
    if (table == nullptr) return;
    for (LayoutRenderStore::RestrictionFlag& flag : *table)
        VisibleRestriction(flag.plane, &flag.selected).Draw(*viewPoint, window);
}

int RestrictionRender::HitTest(int x, int y, int width, int height) const {
    if (viewPoint == nullptr || renderStore == nullptr) return 0;
    auto* table = renderStore->GetRestrictionTable();
    if (table == nullptr) return 0;
    for (LayoutRenderStore::RestrictionFlag& flag : *table) {
        if (VisibleRestriction(flag.plane, &flag.selected)
                .HitTest(x, y, *viewPoint, width, height) == 0)
            continue;
        // The entry is bound by reference, so this writes to the store. Returning straight after
        // keeps overlapping planes from toggling together: the first hit in table order wins.
        flag.selected = flag.selected == 1 ? 0 : 1;
        return 1;
    }
    return 0;
}
