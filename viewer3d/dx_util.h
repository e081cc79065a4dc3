#pragma once

// The checks of every 3D and display call, the choice of the 3D device and
// the bounding box of a frame tree.

#include "platform/d3drm/d3drm_types.h"

class IDirectDraw;
class IDirect3DRMFrame;

// 0: nothing. Out of memory: the memory exception. Otherwise
// reportD3DResult.
void checkD3DResult(HRESULT code, const char* file, int line);
// Nonzero: showD3DError. For clean-up, where out of memory is no excuse.
void reportD3DResult(HRESULT code, const char* file, int line);
// Message 732 with the code's low 16 bits, the line and the file, then the
// not-supported exception.
[[noreturn]] void showD3DError(HRESULT code, const char* file, int line);

// As the three above for display calls (E_OUTOFMEMORY, message 731).
void checkDDResult(HRESULT code, const char* file, int line);
void reportDDResult(HRESULT code, const char* file, int line);
[[noreturn]] void showDDError(HRESULT code, const char* file, int line);

// The device the model viewer creates on its window: the hardware device
// when it can draw at the screen's depth and software is not asked for,
// else the software RGB device. The result stays valid until the next call.
const GUID* FindD3DDevice(IDirectDraw* lpDD, int softwareOnly);
// The device search with the screen depth given, for tests.
const GUID* FindD3DDeviceAtDepth(IDirectDraw* lpDD, int softwareOnly, int bitsPerPixel);

// The bit-depth flag of a screen depth; 0 for a depth without one.
unsigned long DepthToDDBD(int bitsPerPixel);

// The box of every mesh and mesh builder under the frame, in world
// coordinates; zeros on an axis where nothing was found.
D3DRMBOX GetSceneBox(IDirect3DRMFrame* frame);
