#pragma once

// Moves points onto a regular cubic grid: every coordinate becomes the
// nearest multiple of the grid size, halves away from zero.

#include "numerics/transform.h"

class VOrdCollect;

class SnapToGrid : public Transform {
    VANTREL_CLASS(SnapToGrid)
  public:
    SnapToGrid() = default;
    // Neither the collection (of Point3DDouble*) nor its points are owned.
    SnapToGrid(VOrdCollect* points, double gridSize) : gridSize(gridSize), points(points) {}
    ~SnapToGrid() override = default;

    // 1 when every point was rounded; 0 for a grid size that is not a
    // positive number (nothing changed) or when an exception was raised.
    int Compute();
    int Run() { return Compute(); }

    // The nearest multiple of grid to v, halves away from zero.
    static double Round(double v, double grid);

  private:
    double gridSize = 0.0;
    VOrdCollect* points = nullptr;
};

VANTREL_CLASS_RECORD(SnapToGrid);
