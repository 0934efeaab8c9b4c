#pragma once
// The spatial tree: a fixed subdivision of the world cube, kept only to show its cells.
#include <cstdint>
#include <memory>

#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3D_Render;

// One cell; it owns its eight children, or has none as a leaf.
class TZelvo3D_QuadTreeCel : public TObject {
public:
  explicit TZelvo3D_QuadTreeCel(int32_t ALevel) : Level(ALevel) {}
  // Stores the six bounds.
  void SetBounds(float AMinX, float AMaxX, float AMinY, float AMaxY, float AMinZ, float AMaxZ);
  // Splits the cell into eight halves, down to level 2; the X extent sizes all three axes.
  void Subdivide();
  // Draws the cell's twelve edges in Colour and its children, at any depth, in dark green.
  void DebugDraw(TZelvo3D_Render& Render, const float (&Colour)[4]) const;

  int32_t Level;
  std::unique_ptr<TZelvo3D_QuadTreeCel> Children[8];
  float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;
};

// The tree: a root of edge 20480 about the origin, 8 cells below it and 64 below those.
class TZelvo3D_QuadTree : public TObject {
public:
  TZelvo3D_QuadTree();
  // Every cell's box as lines: the root white, the others dark green.
  void DebugDraw(TZelvo3D_Render& Render) const;

  std::unique_ptr<TZelvo3D_QuadTreeCel> Root;
};

}  // namespace zelvo
