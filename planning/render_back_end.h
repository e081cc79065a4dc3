#pragma once

#include <array>
#include <cstdint>

#include "planning/render_kernel.h"

class RenderDevice;

// The drawing back-end: the rendering kernel draws through these calls, and
// the render core draws, picks and measures whole object lists with them.
// One state for the whole program.
//
// Colour word: bits 0-3 palette slot, bits 0-7 grey level, bits 12-13 fill
// kind (2 grey, 3 cross-hatched, else solid), bit 15 highlighted.

inline constexpr std::uint32_t kRenderColourHighlight = 0x8000;

// --- for the kernel
void renderBackEndPolygon(int count, const std::int32_t* points, std::uint32_t word);
void renderBackEndPoint(std::int32_t x, std::int32_t y, std::uint32_t word);
void renderBackEndLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       std::uint32_t word);
void renderBackEndLineTo(std::int32_t x, std::int32_t y, std::uint32_t word);
void renderBackEndFillPolygon(int count, const std::int32_t* points, std::uint32_t word);
void renderBackEndFillQuad(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                           std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4,
                           std::uint32_t word);
void renderBackEndBegin();
void renderBackEndEnd();

// --- for the render core
void renderBackEndDraw(RenderKernelView* view, RenderKernelObjectList* list, RenderDevice* device,
                       int dx, int dy);
RenderKernelObject* renderBackEndPick(int* polygon, int* second, int x, int y,
                                      RenderKernelView* view, RenderKernelObjectList* list);
void renderBackEndMeasure(RenderKernelView* view, RenderKernelObjectList* list, int* width,
                          int* height, int* centreX, int* centreY);
void renderBackEndSetVertex(RenderKernelObject* object, int index, std::int32_t x, std::int32_t y,
                            std::int32_t z);
void renderBackEndSetHighlightColour(const std::array<std::uint8_t, 3>& colour);

// --- switches and state
const std::array<std::uint8_t, 3>& renderBackEndPaletteColour(int slot);
void renderBackEndSetPointsAsSquares(bool on);
void renderBackEndSetXorDrawing(bool on);
bool renderBackEndXorDrawing();
void renderBackEndSetOutlineOnly(bool on);
int renderBackEndHighlightColour();
void renderBackEndSetColourCount(int count);
int renderBackEndColourCount();
