#pragma once

#include "platform/d3drm/d3drm_types.h"

// Interface identifiers that QueryInterface answers.
extern const GUID IID_IUnknown;
extern const GUID IID_IDirect3DRMFrame;
extern const GUID IID_IDirect3DRMMesh;
extern const GUID IID_IDirect3DRMMeshBuilder;
extern const GUID IID_IDirect3DRMWinDevice;
extern const GUID IID_IDirect3DRMDevice;
extern const GUID IID_IDirect3D;

// The reference-counted base of every object of the 3D layer. An object
// starts with one reference, held by whoever created it; each holder
// releases once, and the release that reaches 0 deletes the object.
class IUnknown {
  public:
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    unsigned long AddRef() { return ++refs_; }
    // Returns the count left; 0 when the object is gone.
    unsigned long Release();
    // The object as the interface asked for, with one added reference;
    // E_NOINTERFACE and a null result when it is not one.
    virtual HRESULT QueryInterface(REFIID iid, void** out);
    unsigned long RefCount() const { return refs_; }

    // Objects alive now, for tests that prove every release.
    static long LiveObjects();

  protected:
    IUnknown();
    virtual ~IUnknown();
    // The interface this object is, or null.
    virtual void* Interface(REFIID iid);

  private:
    unsigned long refs_ = 1;
};

// Releases a held reference (when any) and clears the holder.
template <class T>
unsigned long ReleaseAndClear(T*& p) {
    unsigned long left = p ? p->Release() : 0;
    p = nullptr;
    return left;
}
