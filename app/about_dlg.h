#pragma once

#include "windows/oru_dialog.h"

class BitMapView;
class VBitMap;

// The about box: the product logo, the company bitmap and the version of
// the program, under the caller's title. Runs modally in the constructor.
class AboutDlg : public OruDialog {
    VANTREL_CLASS(AboutDlg)

  public:
    AboutDlg() = default;
    AboutDlg(VWindow* parent, const char* title);

    // The version compiled into the program ("3.0").
    static const char* VersionText();
    // Where a bitmap goes: at the item's top-left corner with the bitmap's
    // own size, proportionally so that it keeps its place.
    static VFrame BitmapFrame(OruDialog* dialog, int itemId, const VBitMap& bitmap);
    static BitMapView* PlaceBitmap(OruDialog* dialog, int itemId, const char* bitmapName);

  private:
    void Ok();
};

VANTREL_CLASS_RECORD(AboutDlg);
