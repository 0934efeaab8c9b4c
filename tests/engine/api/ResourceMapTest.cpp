// The engine's start-up scene: the map and mesh texts it is built from, and the scene as the
// library shows it for the first four seconds. The library's own units are built into this test,
// so that it can read the texts and the scene directly.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/KeepLibrariesLoaded.h"
#include "ApiHost.h"
#include "engine/api/EngineLightFunctions.h"
#include "engine/api/EngineMeshFunctions.h"
#include "engine/api/ResourceMap.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DMapProperties.h"
#include "engine/core/Zelvo3DMeshInfo.h"
#include "engine/core/Zelvo3DMeshList.h"
#include "engine/core/Zelvo3DObject.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/services/Zelvo3DFont.h"
#include "engine/services/Zelvo3DGUI.h"
#include "engine/services/Zelvo3DScripts.h"
#include "platform/effect/CompilerProcess.h"
#include "platform/effect/Effect.h"
#include "platform/os/Dialogs.h"

namespace zelvo {
namespace {

using Lines = std::vector<std::string>;

// The lines of a text whose every line ends in CR LF; a line break of any other kind fails.
Lines CrLfLines(const std::string& Text) {
  Lines Result;
  size_t Start = 0;
  while (Start < Text.size()) {
    const size_t End = Text.find("\r\n", Start);
    if (End == std::string::npos) {
      ADD_FAILURE() << "the text does not end in CR LF";
      break;
    }
    Result.push_back(Text.substr(Start, End - Start));
    Start = End + 2;
  }
  for (const std::string& Line : Result) EXPECT_EQ(Line.find_first_of("\r\n"), std::string::npos) << Line;
  return Result;
}

// The parts of Text between Separator, the last one empty when Text ends in it.
Lines Split(const std::string& Text, char Separator) {
  Lines Parts(1);
  for (char C : Text) {
    if (C == Separator)
      Parts.emplace_back();
    else
      Parts.back() += C;
  }
  return Parts;
}

// "V<i>(a,b[,c])": the index and the numbers.
std::pair<int, std::vector<std::string>> Item(const std::string& Text) {
  const size_t Open = Text.find('(');
  const std::string Inside = Text.substr(Open + 1, Text.size() - Open - 2);
  return {std::stoi(Text.substr(1, Open - 1)), Split(Inside, ',')};
}

TEST(ResourceMap, MapTextCarriesTheLightsAndTheLevelScriptLineForLine) {
  const Lines Map = CrLfLines(BuildResourceMapText());
  ASSERT_EQ(Map.size(), 49u);
  const std::map<int, std::string> Given = {
      {1, "Zelvo3D v0.9 (DX9.2006)"},
      {2, "{?MAPINFO"},
      {10, "END}"},
      {19,
       "Light=Light 2;Pos=(-9400000,0,6400000);Rot=(0,0,0);Scale=(0,0,0);Radius=25600000;r=255;g=128;b=128;"
       "Brightness=25600000;IsDynamic=0;CastShadows=-1;Att0=0;Att1=100000;Att2=0;Falloff=100000;"
       "Innercone=100000;Outercone=50000;lt=0;"},
      {20,
       "Light=Light 1 1;Pos=(11000000,0,-4200000);Rot=(0,0,0);Scale=(0,0,0);Radius=25600000;r=0;g=128;b=255;"
       "Brightness=25600000;IsDynamic=0;CastShadows=-1;Att0=0;Att1=100000;Att2=0;Falloff=100000;"
       "Innercone=100000;Outercone=50000;lt=0;"},
      {23, "{?SCRIPT"},
      {24, "LogoRotate"},
      {25, "LevelScript"},
      {26, "function Run(LagCount : single): Longint;"},
      {28, "    x, y, z : single;"},
      {32, "  if (i<>-1) and (j<>-1) then"},
      {35, "    MeshInfoSetRot(i, x+(1*LagCount), y+(0.60*LagCount), z);"},
      {38, "    MeshInfoSetRot(j, x, y, z)"},
      {40, "    Log('bla...');"},
      {42, "  Result := 1;"},
      {47, "end."},
      {48, ""},
      {49, "END}"},
  };
  for (const auto& [Number, Text] : Given) EXPECT_EQ(Map[static_cast<size_t>(Number - 1)], Text) << "line " << Number;
  EXPECT_EQ(Map[2].rfind("MapAuthor=", 0), 0u);
  EXPECT_GT(Map[2].size(), std::string("MapAuthor=").size());
  EXPECT_EQ(Map[3].rfind("MapCopyrights=", 0), 0u);
}

// A mesh text read as the engine's mesh blocks are: its positions and its triangles' corners.
struct TMeshRead {
  Lines Header;
  std::vector<std::vector<std::string>> Positions;  // the three text numbers of each
  std::vector<std::vector<std::pair<int, std::vector<std::string>>>> Triangles;
  std::string Last;
};

TMeshRead ReadMesh(const std::string& Text) {
  const Lines All = CrLfLines(Text);
  TMeshRead Read;
  if (All.size() < 8) return Read;
  Read.Header.assign(All.begin(), All.begin() + 6);
  const Lines Vector = Split(All[6].substr(std::string("Vector=").size()), ';');
  EXPECT_EQ(All[6].rfind("Vector=", 0), 0u);
  EXPECT_EQ(Vector.back(), "");
  for (size_t I = 0; I + 1 < Vector.size(); ++I) {
    const auto [Index, Numbers] = Item(Vector[I]);
    EXPECT_EQ(Index, static_cast<int>(I));
    Read.Positions.push_back(Numbers);
  }
  for (size_t L = 7; L + 1 < All.size(); ++L) {
    EXPECT_EQ(All[L].rfind("Vertex=", 0), 0u) << All[L];
    const Lines Corners = Split(All[L].substr(std::string("Vertex=").size()), ';');
    EXPECT_EQ(Corners.size(), 4u) << All[L];
    auto& Triangle = Read.Triangles.emplace_back();
    for (size_t C = 0; C + 1 < Corners.size(); ++C) Triangle.push_back(Item(Corners[C]));
  }
  Read.Last = All.back();
  return Read;
}

double Number(const std::string& Text) { return static_cast<double>(std::stoll(Text)) / 100000; }

// Every edge of the triangles appears once in each direction: a closed surface, wound one way.
bool ClosedAndWoundOneWay(const TMeshRead& Mesh) {
  std::map<std::pair<int, int>, int> Directed;
  for (const auto& T : Mesh.Triangles)
    for (size_t K = 0; K < 3; ++K) ++Directed[{T[K].first, T[(K + 1) % 3].first}];
  for (const auto& [Edge, Count] : Directed) {
    const auto Back = Directed.find({Edge.second, Edge.first});
    if (Count != 1 || Back == Directed.end() || Back->second != 1) return false;
  }
  return true;
}

// Each corner's texture coordinates: six digits within the range given.
void ExpectTextureCoordinates(const TMeshRead& Mesh, double Low, double High) {
  for (const auto& T : Mesh.Triangles)
    for (const auto& [Index, UV] : T) {
      ASSERT_EQ(UV.size(), 2u);
      for (const std::string& C : UV) {
        EXPECT_EQ(C.size(), 6u) << C;
        EXPECT_GE(Number(C), Low - 1e-9) << C;
        EXPECT_LE(Number(C), High + 1e-9) << C;
      }
    }
}

TEST(ResourceMap, BoxMeshIsAClosedBevelledFrameOfEdge25) {
  const std::string Text = BuildBoxMeshText();
  EXPECT_EQ(CrLfLines(Text).size(), 296u);
  const TMeshRead Box = ReadMesh(Text);
  EXPECT_EQ(Box.Header, Lines({"", "{?MESH", "Object=Cube", "Texture=Cube.jpg", "Renderable=1", "Cull=3"}));
  EXPECT_EQ(Box.Last, "END}");
  EXPECT_EQ(Text.find("\r\nVector=V0(0,0,0);V1(-1050000,1050000,1250000);V2(1050000,1050000,1250000);"
                      "V3(-1050000,-1050000,1250000);V4(1050000,-1050000,1250000);"),
            Text.find("\r\nVector="));
  ASSERT_EQ(Box.Positions.size(), 137u);
  ASSERT_EQ(Box.Triangles.size(), 288u);

  double Largest = 0;
  for (const auto& P : Box.Positions)
    for (const std::string& C : P) Largest = std::max(Largest, std::fabs(Number(C)));
  EXPECT_DOUBLE_EQ(Largest, 12.51);  // some lie 0.01 proud of the faces, none beyond
  std::vector<bool> Used(Box.Positions.size());
  for (const auto& T : Box.Triangles)
    for (const auto& Corner : T) Used.at(static_cast<size_t>(Corner.first)) = true;
  EXPECT_FALSE(Used[0]);
  EXPECT_EQ(std::count(Used.begin(), Used.end(), true), 136);
  EXPECT_TRUE(ClosedAndWoundOneWay(Box));
  ExpectTextureCoordinates(Box, 0.02429, 0.97571);

  // The engine reads it whole.
  TZelvo3D_Object Object(1, false);
  Object.LoadFromBlock(Text, "{?MESH");
  EXPECT_EQ(Object.Positions.size(), 137u);
  EXPECT_EQ(Object.Triangles.size(), 288u);
  EXPECT_EQ(Object.CullMode, 3);
}

TEST(ResourceMap, WinMeshIsSixSquaresInsideTheFrame) {
  const std::string Text = BuildWinMeshText();
  const Lines All = CrLfLines(Text);
  ASSERT_EQ(All.size(), 20u);
  const TMeshRead Win = ReadMesh(Text);
  EXPECT_EQ(Win.Header, Lines({"", "{?MESH", "Object=Windows", "Texture=Cube.jpg", "Renderable=1", "Cull=3"}));
  EXPECT_EQ(All[6].rfind("Vector=V0(0,0,0);V1(-890000,890000,1141000);V2(890000,890000,1141000);"
                         "V3(-890000,-890000,1141000);V4(890000,-890000,1141000);",
                         0),
            0u);
  EXPECT_EQ(All[7], "Vertex=V1(011038,088962);V3(011038,088962);V4(088962,088962);");
  EXPECT_EQ(All[8], "Vertex=V1(011038,088962);V4(088962,088962);V2(088962,088962);");
  ASSERT_EQ(Win.Positions.size(), 25u);
  ASSERT_EQ(Win.Triangles.size(), 12u);
  // Every corner lies on one face of the cube of half-size 11.41, at 8.9 from that face's middle.
  std::map<std::string, int> OnFace;
  for (size_t I = 1; I < Win.Positions.size(); ++I) {
    int OnSurface = 0, OnSquare = 0;
    for (size_t K = 0; K < 3; ++K) {
      const double C = std::fabs(Number(Win.Positions[I][K]));
      OnSurface += C == 11.41;
      OnSquare += C == 8.9;
    }
    EXPECT_EQ(OnSurface, 1) << I;
    EXPECT_EQ(OnSquare, 2) << I;
  }
  ExpectTextureCoordinates(Win, 0.11038, 0.88962);
}

// --- Built inside the running library (it starts once per process, so one scenario) ---

TEST(StartUpScene, TurnsShowsItsTextAndGoesAtTheEndOfTheStartUpTime) {
  std::vector<std::string> Boxes;
  SetMessageBoxSeam([&Boxes](const TMessageBox& Box) {
    Boxes.push_back(Box.Text);
    return TModalResult::mrOK;
  });
  Zelvo3DInit(host::Text(ZELVO_DATA_DIR "/"), host::Text("Host"), 160, 120, 32);
  ASSERT_NE(Zelvo3D_Engine, nullptr);
  TZelvo3D_Engine& E = *Zelvo3D_Engine;
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(IntroRunning);
  EXPECT_EQ(Zelvo3DMeshCreate(host::Text("Late"), host::Text("Box.mesh"), host::Text("")), nullptr);

  auto* Box = static_cast<TZelvo3D_MeshInfo*>(Zelvo3DMeshGetByName(host::Text("Box")));
  auto* Window = static_cast<TZelvo3D_MeshInfo*>(Zelvo3DMeshGetByName(host::Text("Window")));
  ASSERT_NE(Box, nullptr);
  ASSERT_NE(Window, nullptr);
  const TZelvo3DHandle Reddish = Zelvo3DLightGetByName(host::Text("Light 2"));
  ASSERT_NE(Reddish, nullptr);
  float X = 0, Y = 0, Z = 0;
  Zelvo3DLightGetPosition(Reddish, &X, &Y, &Z);
  EXPECT_EQ(X, -94.0f);
  EXPECT_EQ(Z, 64.0f);
  EXPECT_NE(Zelvo3DLightGetByName(host::Text("Light 1 1")), nullptr);
  for (const TZelvo3D_MeshInfo* Instance : {Box, Window}) {
    EXPECT_TRUE(Instance->Bound);
    EXPECT_EQ(Instance->Texture, "Cube.jpg");
    EXPECT_GE(Instance->TextureIndex, 0);
    EXPECT_EQ(Instance->Position.z, 32.0f);
  }
  EXPECT_EQ(E.MapProperties->MapFile, "Resource.map");
  const int Script = E.Scripts->IndexOfName("LogoRotate");
  ASSERT_NE(Script, -1);
  EXPECT_EQ(E.Scripts->Items(Script)->Status, ssRunning);
  TZelvo3D_GUIPanel* Labels = E.GUI->FindWindow("Window1");
  ASSERT_NE(Labels, nullptr);
  EXPECT_EQ(Labels->TextureName, "");
  EXPECT_FALSE(Labels->Draggable);
  for (const char* Name : {"power", "url"}) {
    const TZelvo3D_GUIComponent* Label = Labels->FindChild(Name);
    ASSERT_NE(dynamic_cast<const TZelvo3D_GUILabel*>(Label), nullptr) << Name;
    EXPECT_EQ(Label->Font, 1);
    EXPECT_EQ(Label->TextSize, 5.0f);
    EXPECT_EQ(Label->Align, 3);
    EXPECT_EQ(Label->X, 50);
  }
  EXPECT_EQ(Labels->GetChildText("power"), "Powered by Zelvo3D");
  ASSERT_EQ(E.GUI->Fonts->Count(), 2);
  const TZelvo3D_Font& Arial = *E.GUI->Fonts->Fonts[1];
  EXPECT_TRUE(Arial.Ready);
  EXPECT_EQ(Arial.Charset.size(), 95u);
  EXPECT_EQ(Arial.Charset.front(), ' ');
  EXPECT_EQ(Arial.Charset.back(), '~');

  // Ten frames of a tenth of a second turn the box by 1.0 in yaw and 0.6 in pitch, the panels with it.
  for (int Frame = 0; Frame < 10; ++Frame) Zelvo3DRender(0.1f);
  EXPECT_NEAR(Box->Rotation.x, 1.0f, 1e-5);
  EXPECT_NEAR(Box->Rotation.y, 0.6f, 1e-5);
  EXPECT_EQ(Box->Rotation.z, 0.0f);
  EXPECT_EQ(Window->Rotation.x, Box->Rotation.x);
  EXPECT_EQ(Window->Rotation.y, Box->Rotation.y);

  // A frame read back: the lit, textured frame in the middle, the two lines centred near the bottom.
  ASSERT_TRUE(E.BeginFrame());
  E.Update(0);
  gpu::PSurface Surface;
  E.Screen->Device()->GetBackBuffer(Surface);
  ASSERT_TRUE(Surface);
  const std::vector<uint32_t> Pixels = Surface->ReadPixels();
  E.EndFrame();
  ASSERT_EQ(Pixels.size(), 160u * 120u);
  auto Lit = [&](int X0, int Y0, int X1, int Y1) {
    int Count = 0;
    for (int Y = Y0; Y < Y1; ++Y)
      for (int X = X0; X < X1; ++X) Count += (Pixels[static_cast<size_t>(Y * 160 + X)] & 0xFFFFFF) != 0;
    return Count;
  };
  EXPECT_GT(Lit(60, 40, 100, 80), 800) << "the middle";
  EXPECT_EQ(Lit(0, 0, 160, 4), 0) << "above the cube";
  EXPECT_EQ(Lit(0, 0, 20, 100), 0) << "left of the cube";
  const int Power = Lit(20, 104, 140, 111), Url = Lit(20, 112, 140, 119);
  EXPECT_GT(Power, 20) << "the first line";
  EXPECT_GT(Url, 20) << "the second line";
  // Centred: about as much of each line left of the middle as right of it.
  const int PowerLeft = Lit(20, 104, 80, 111), UrlLeft = Lit(20, 112, 80, 119);
  EXPECT_NEAR(PowerLeft, Power - PowerLeft, Power / 4);
  EXPECT_NEAR(UrlLeft, Url - UrlLeft, Url / 4);

  // The first render after the start-up time clears the scene away.
  ASSERT_TRUE(host::RenderUntilIntroEnd());
  EXPECT_EQ(Zelvo3DMeshGetByName(host::Text("Box")), nullptr);
  EXPECT_EQ(Zelvo3DMeshGetByName(host::Text("Window")), nullptr);
  EXPECT_EQ(Zelvo3DLightGetByName(host::Text("Light 2")), nullptr);
  EXPECT_EQ(E.Geometry->MeshList->IndexOfMesh("Box.mesh"), -1);
  EXPECT_EQ(E.Geometry->MeshList->IndexOfMesh("Win.mesh"), -1);
  EXPECT_EQ(E.Scripts->IndexOfName("LogoRotate"), -1);
  EXPECT_EQ(E.GUI->FindWindow("Window1"), nullptr);
  EXPECT_EQ(E.GUI->Fonts->Count(), 1);

  // A mesh text that cannot be read shows the mesh's name, and the next one still builds.
  TZelvo3D_MeshList& Meshes = *E.Geometry->MeshList;
  RegisterResourceMesh("Bad.mesh", "\r\n{?MESH\r\nVector=V0(0,x,0);\r\nEND}\r\n");
  EXPECT_EQ(Boxes, Lines({"Error @ Bad.mesh"}));
  RegisterResourceMesh("Good.mesh", BuildWinMeshText());
  EXPECT_EQ(Boxes.size(), 1u);
  const int Good = Meshes.IndexOfMesh("Good.mesh");
  ASSERT_NE(Good, -1);
  const TZelvo3D_Mesh& Mesh = *Meshes.Meshes[static_cast<size_t>(Good)];
  ASSERT_EQ(Mesh.LODCount(), 1);
  EXPECT_EQ(Mesh.LODs[0].Object->Triangles.size(), 12u);
  EXPECT_GT(Mesh.LODs[0].Radius, 11.41f);

  // The effect compiler's process, kept for every effect file, ends with the library.
  std::string Preprocessed, Said;
  ASSERT_TRUE(effect::EffectCompiler().Preprocess("", "e.fx", Preprocessed, Said)) << Said;
  const pid_t Compiler = effect::EffectCompiler().Pid();
  ASSERT_GT(Compiler, 0);
  host::UnInit();
  EXPECT_EQ(effect::EffectCompiler().Pid(), -1);
  EXPECT_TRUE(kill(Compiler, 0) != 0 && errno == ESRCH) << "the process is gone, not left as a zombie";
  SetMessageBoxSeam({});
}

}  // namespace
}  // namespace zelvo
