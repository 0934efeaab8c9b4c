#include "engine/core/Zelvo3DQuadTree.h"

#include "engine/core/Zelvo3DRender.h"

namespace zelvo {

namespace {

constexpr float WorldHalf = 10240;
constexpr int32_t DeepestSplit = 2;
constexpr float RootColour[4] = {255, 255, 255, 255};  // the line drawing clamps it to white
constexpr float CellColour[4] = {0, 0.1f, 0, 1};

}  // namespace

void TZelvo3D_QuadTreeCel::SetBounds(float AMinX, float AMaxX, float AMinY, float AMaxY, float AMinZ, float AMaxZ) {
  MinX = AMinX, MaxX = AMaxX, MinY = AMinY, MaxY = AMaxY, MinZ = AMinZ, MaxZ = AMaxZ;
}

void TZelvo3D_QuadTreeCel::Subdivide() {
  if (Level >= DeepestSplit) return;
  const float H = (MaxX - MinX) / 2;
  for (int K = 0; K < 8; ++K) {
    auto Child = std::make_unique<TZelvo3D_QuadTreeCel>(Level + 1);
    const bool UpX = K % 2 == 1, UpY = K % 4 >= 2, UpZ = K >= 4;
    Child->SetBounds(UpX ? MinX + H : MinX, UpX ? MaxX : MaxX - H, UpY ? MinY + H : MinY, UpY ? MaxY : MaxY - H,
                     UpZ ? MinZ + H : MinZ, UpZ ? MaxZ : MaxZ - H);
    Child->Subdivide();
    Children[K] = std::move(Child);
  }
}

void TZelvo3D_QuadTreeCel::DebugDraw(TZelvo3D_Render& Render, const float (&Colour)[4]) const {
  const TZelvo3D_ColorValue C{Colour[0], Colour[1], Colour[2], Colour[3]};
  const TZelvo3D_Vector Corner[8] = {{MinX, MinY, MinZ}, {MaxX, MinY, MinZ}, {MinX, MaxY, MinZ}, {MaxX, MaxY, MinZ},
                                     {MinX, MinY, MaxZ}, {MaxX, MinY, MaxZ}, {MinX, MaxY, MaxZ}, {MaxX, MaxY, MaxZ}};
  // Corner k has the upper X when k is odd, Y when k mod 4 >= 2, Z when k >= 4: an edge joins two
  // corners that differ in one of those bits.
  for (int A = 0; A < 8; ++A)
    for (int Bit : {1, 2, 4})
      if (!(A & Bit)) Render.DrawLine(Corner[A], Corner[A | Bit], C);
  for (const auto& Child : Children)
    if (Child) Child->DebugDraw(Render, CellColour);
}

TZelvo3D_QuadTree::TZelvo3D_QuadTree() : Root(std::make_unique<TZelvo3D_QuadTreeCel>(0)) {
  Root->SetBounds(-WorldHalf, WorldHalf, -WorldHalf, WorldHalf, -WorldHalf, WorldHalf);
  Root->Subdivide();
}

void TZelvo3D_QuadTree::DebugDraw(TZelvo3D_Render& Render) const { Root->DebugDraw(Render, RootColour); }

}  // namespace zelvo
