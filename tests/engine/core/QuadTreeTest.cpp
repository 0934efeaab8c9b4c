#include <gtest/gtest.h>

#include <functional>

#include "tests/support/RenderFixture.h"
#include "engine/core/Zelvo3DQuadTree.h"
#include "engine/core/Zelvo3DRender.h"

namespace zelvo::test {
namespace {

TEST(QuadTree, TheWorldCubeSplitsTwiceIntoEightHalvesEach) {
  TZelvo3D_QuadTree Tree;
  int Cells[4] = {};
  std::function<void(const TZelvo3D_QuadTreeCel&)> Count = [&](const TZelvo3D_QuadTreeCel& Cell) {
    ++Cells[Cell.Level];
    EXPECT_EQ(Cell.MaxX - Cell.MinX, 20480.0f / float(1 << Cell.Level));
    EXPECT_EQ(Cell.MaxY - Cell.MinY, Cell.MaxX - Cell.MinX);
    EXPECT_EQ(Cell.MaxZ - Cell.MinZ, Cell.MaxX - Cell.MinX);
    for (const auto& Child : Cell.Children)
      if (Child) Count(*Child);
  };
  Count(*Tree.Root);
  EXPECT_EQ(Cells[0], 1);
  EXPECT_EQ(Cells[1], 8);
  EXPECT_EQ(Cells[2], 64);
  EXPECT_EQ(Cells[3], 0);
  // Child k takes the upper half on x when k is odd, on y when k mod 4 >= 2, on z when k >= 4.
  for (int K = 0; K < 8; ++K) {
    const TZelvo3D_QuadTreeCel& C = *Tree.Root->Children[K];
    EXPECT_EQ(C.MinX, K % 2 ? 0 : -10240);
    EXPECT_EQ(C.MinY, K % 4 >= 2 ? 0 : -10240);
    EXPECT_EQ(C.MinZ, K >= 4 ? 0 : -10240);
  }
}

TEST_F(RenderTest, TheSpatialTreeShowsItsCellsAsLineBoxes) {
  TZelvo3D_Engine& E = Started();
  // From far back the whole cube is in view; every inner cell edge is dark green.
  E.Camera->Position = {0, 0, -40000};
  E.Camera->FarPlane = 100000;
  TPicture P = Frame(E);
  EXPECT_TRUE(Near(P.BrightestAround(80, 50), Black));
  E.SetState(esOctree, 1);
  P = Frame(E);
  EXPECT_TRUE(Near(P.BrightestAround(80, 50), {0, 26, 0}, 3));  // the cells' edges at x = 0
  // The cube's outline: its near bottom edge, 29760 before the camera.
  const TRgb Outline = P.BrightestAround(80, ScreenY(-10240, 29760));
  EXPECT_GT(Outline.g, 0);
  EXPECT_EQ(E.GetTriangleCount(), 0);
}

}  // namespace
}  // namespace zelvo::test
