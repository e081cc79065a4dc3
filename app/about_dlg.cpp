/*
 * The dialog builds its controls, places two bitmaps, then blocks in its own constructor until the
 * OK button's handler stops the modal loop.
 */
#include "app/about_dlg.h"

#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_text_box.h"
#include "windows/bit_map_view.h"

#include <algorithm>

#ifndef VANTREL_VERSION
#define VANTREL_VERSION ""
#endif

VANTREL_DEFINE_CLASS(AboutDlg, OruDialog)

const char* AboutDlg::VersionText() {
    return VANTREL_VERSION;
}

VFrame AboutDlg::BitmapFrame(OruDialog* dialog, int itemId, const VBitMap& bitmap) {
    int x = 0, y = 0, w = 0, h = 0;
    dialog->GetItemRect(itemId, x, y, w, h);
    int cw = 0, ch = 0;
    dialog->getClientSize(cw, ch);
    // A client area of zero size would make the divisions below fail, so each side counts as at
    // least one pixel.
    cw = std::max(cw, 1);
    ch = std::max(ch, 1);
    // Centred in its frame.
    x += (w - bitmap.width()) / 2;
    y += (h - bitmap.height()) / 2;
    // A 60-pixel bitmap in a 100-pixel item at x 20 starts at 40; in a client 400 wide that gives
    // 0.1 and a width of 0.15.
    return VFrame(FrameFraction(double(x) / cw), FrameFraction(double(y) / ch),
                  FrameFraction(double(bitmap.width()) / cw),
                  FrameFraction(double(bitmap.height()) / ch));
}

BitMapView* AboutDlg::PlaceBitmap(OruDialog* dialog, int itemId, const char* bitmapName) {
    auto* bitmap = new VBitMap(bitmapName);
    return new BitMapView(BitmapFrame(dialog, itemId, *bitmap), dialog, bitmap, nullptr);
}

AboutDlg::AboutDlg(VWindow* parent, const char* title) : OruDialog("ABOUTDLG", parent) {
    auto* ok = new VButton(101, this);
    ok->uponClick(this, &AboutDlg::Ok);
    auto* version = new VTextBox(19, this);
    version->setText(VersionText());
    ApplyBackground();
    SetShades(200, 1);
    PlaceBitmap(this, 10, "UB_Vantrel");
    PlaceBitmap(this, 11, "UB_Company");
    if (title) setTitle(title);
    CenterOnParent();
    // This comes last because it returns only after Ok() has called stop().
    runModal();
}

void AboutDlg::Ok() {
    stop();
}
