// Maps whose mesh names an animated render target or a multi texture drawn through an effect, loaded
// by the map loader and drawn in whole frames as the game runs them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/RenderFixture.h"
#include "engine/core/Zelvo3DShader.h"

namespace zelvo::test {
namespace {

// The maps' quad, 40 wide at 25 in front of the camera: x 32 to 128 and y 12 to 108 on screen. The
// centres of its four quarter columns, left to right.
const int ColumnX[4] = {44, 68, 92, 116};
constexpr int MiddleY = 60;

class MeshMaterials : public RenderTest {
protected:
  TZelvo3D_Engine& Loaded(const std::string& Map) {
    Log.DebugEnabled = true;
    TZelvo3D_Engine& E = Started(ZELVO_FIXTURES "/materials/");
    EXPECT_TRUE(E.LoadMapFile("Maps\\" + Map));
    return E;
  }
};

TEST_F(MeshMaterials, ARenderTargetScriptScrollsTheMeshsTextureByItsPanEveryFrame) {
  // Water.rtx draws the four stripes of Stripes.bmp panned by 0.1 texture widths a second: 2.5 s
  // moves them one column to the left, 7.5 s three.
  TZelvo3D_Engine& E = Loaded("Water.map");
  const TRgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255};
  const struct {
    float DeltaTime;
    TRgb Columns[4];
  } Frames[] = {{2.5f, {Green, Blue, White, Red}}, {5.0f, {White, Red, Green, Blue}}};
  for (const auto& F : Frames) {
    const TPicture P = Frame(E, {}, F.DeltaTime);
    for (int C = 0; C < 4; ++C) EXPECT_TRUE(Near(P.At(ColumnX[C], MiddleY), F.Columns[C], 12)) << "column " << C;
    EXPECT_TRUE(Near(P.At(20, MiddleY), Black)) << "beside the quad";
  }
  EXPECT_EQ(E.GetTriangleCount(), 2);
}

TEST_F(MeshMaterials, AnEffectDrawsTheMeshThroughItsFirstTechniqueThatCompiles) {
  // Colour.bmp is (200, 100, 50); RedThenBlue draws half its red, then adds its blue.
  TZelvo3D_Engine& E = Loaded("Glass.map");
  for (int I = 0; I < 2; ++I) {
    const TPicture P = Frame(E);
    EXPECT_TRUE(Near(P.At(ColumnX[0], MiddleY), {100, 0, 50})) << "frame " << I;
    EXPECT_TRUE(Near(P.At(ColumnX[3], 20), {100, 0, 50})) << "frame " << I;
  }
  ASSERT_EQ(E.Shaders->Count(), 1);
  EXPECT_EQ(E.Shaders->Shaders[0]->Technique, 1);
  // The technique that does not compile is reported once, in the log and in a box.
  ASSERT_EQ(Boxes.size(), 1u);
  const std::string& Message = Boxes[0].Text;
  EXPECT_NE(Message.find("Techniques.fx(23): error: no function named Missing"), std::string::npos) << Message;
  EXPECT_EQ(LinesStartingWith("LOG> Effectt File Error! Message: " + Message).size(), 1u);
  EXPECT_EQ(LinesStartingWith("LOG> Effectt File Error! Message: ").size(), 1u);
}

TEST_F(MeshMaterials, AMapLoadedAgainAfterAClearMakesNoNewPrograms) {
  TZelvo3D_Engine& E = Loaded("Glass.map");
  Frame(E);
  const size_t Programs = E.Screen->Device()->ProgramCount();
  for (int I = 0; I < 3; ++I) {
    E.Clear();
    ASSERT_TRUE(E.LoadMapFile("Maps\\Glass.map"));
    EXPECT_TRUE(Near(Frame(E).At(ColumnX[0], MiddleY), {100, 0, 50})) << "load " << I;
    EXPECT_EQ(E.Screen->Device()->ProgramCount(), Programs) << "load " << I;
  }
}

}  // namespace
}  // namespace zelvo::test
