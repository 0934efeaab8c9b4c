// Writes the maps: the menu scene and the game maps, each with its board, scenery, lights, fog,
// camera points and sky, and a baked light image for its static objects; also the game's key file.
//   make_maps DATA_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Image.h"

using namespace zelvo::datatools;

namespace {

std::string Root;

// The board: cell (x, y) has its centre at (10 x, 0, 10 y); the surface is at height 0.
constexpr double Cell = 10, BoardMin = -5, BoardMax = 75, Centre = 35;

struct Light {
  std::string Name;
  Vec3 Pos;
  int R, G, B;
  double Radius, Att0;  // light colours stay on 0..255: Att0 brings them down to a usable strength
};

struct Dummy {
  std::string Name;
  Vec3 Pos;
  std::string Vars;
};

struct Instance {
  std::string Name, MeshFile, Texture;
  Vec3 Pos, Rot;
  double Scale = 1;
};

struct Emitter {
  std::string Name;
  Vec3 Pos;
};

struct Fog {
  double Begin, End;
  Colour Colour_, Ambient;
};

struct Map {
  std::string File, Name, Description;
  std::vector<Object> Objects;
  std::vector<Instance> Instances;
  std::vector<Light> Lights;
  std::vector<Dummy> Dummies;
  std::vector<Emitter> Emitters;
  Fog Mist;
  // The light image covers this square of the x-z plane.
  double LightMin = -150, LightMax = 220;
  std::string LightImage;
};

// --- geometry ----------------------------------------------------------------------------------

// Faces of a box, world-aligned; Skip lists faces left out ("+x", "-y", ...). Textures repeat every
// Tile units. Faces are cut into cells of at most MaxCell units, because fog is reckoned at the corners.
Object Block(const std::string& Name, const std::string& Texture, Vec3 Min, Vec3 Max, double Tile,
             const std::vector<std::string>& Skip = {}, double MaxCell = 40) {
  Object O;
  O.Name = Name;
  O.Texture = Texture;
  struct Face {
    const char* Id;
    Vec3 N;
  };
  const Face Faces[] = {{"+x", {1, 0, 0}}, {"-x", {-1, 0, 0}}, {"+y", {0, 1, 0}},
                        {"-y", {0, -1, 0}}, {"+z", {0, 0, 1}}, {"-z", {0, 0, -1}}};
  const double Lo[3] = {Min.x, Min.y, Min.z}, Hi[3] = {Max.x, Max.y, Max.z};
  for (const Face& F : Faces) {
    if (std::find(Skip.begin(), Skip.end(), F.Id) != Skip.end()) continue;
    // The axis the face stands on and the two its texture runs along.
    const int Axis = F.N.x != 0 ? 0 : F.N.y != 0 ? 1 : 2;
    const int A1 = Axis == 1 ? 0 : Axis == 0 ? 2 : 0, A2 = Axis == 1 ? 2 : 1;
    const bool High = F.N.x + F.N.y + F.N.z > 0;
    const int N1 = std::max(1, static_cast<int>(std::ceil((Hi[A1] - Lo[A1]) / MaxCell)));
    const int N2 = std::max(1, static_cast<int>(std::ceil((Hi[A2] - Lo[A2]) / MaxCell)));
    std::vector<int> Grid;
    for (int J = 0; J <= N2; ++J)
      for (int I = 0; I <= N1; ++I) {
        double P[3];
        P[Axis] = High ? Hi[Axis] : Lo[Axis];
        P[A1] = Lo[A1] + (Hi[A1] - Lo[A1]) * I / N1;
        P[A2] = Lo[A2] + (Hi[A2] - Lo[A2]) * J / N2;
        Grid.push_back(O.AddPosition({P[0], P[1], P[2]}));
      }
    auto At = [&](int I, int J) {
      const Vec3 P = O.Positions[Grid[J * (N1 + 1) + I]];
      const double C[3] = {P.x, P.y, P.z};
      return Corner{Grid[J * (N1 + 1) + I], C[A1] / Tile, -C[A2] / Tile};
    };
    for (int J = 0; J < N2; ++J)
      for (int I = 0; I < N1; ++I) O.AddQuad(At(I, J), At(I + 1, J), At(I + 1, J + 1), At(I, J + 1), F.N);
  }
  return O;
}

// The 32 light or dark squares; each square shows a different part of its texture.
Object Squares(bool Dark, const std::string& Texture) {
  Object O;
  O.Name = Dark ? "DarkSquares" : "LightSquares";
  O.Texture = Texture;
  for (int X = 0; X < 8; ++X)
    for (int Y = 0; Y < 8; ++Y) {
      if (((X + Y) % 2 == 0) != Dark) continue;  // a1, cell (7, 7), is dark
      const double X0 = X * Cell - 5, Z0 = Y * Cell - 5;
      const double U = std::fmod(X * 0.37 + Y * 0.61, 1.0), V = std::fmod(X * 0.53 + Y * 0.29, 1.0);
      const int A = O.AddPosition({X0, 0, Z0}), B = O.AddPosition({X0 + Cell, 0, Z0});
      const int C = O.AddPosition({X0 + Cell, 0, Z0 + Cell}), D = O.AddPosition({X0, 0, Z0 + Cell});
      // Light and dark squares run their grain across each other.
      if (Dark)
        O.AddQuad({A, U, V}, {B, U, V + 1}, {C, U + 1, V + 1}, {D, U + 1, V}, {0, 1, 0});
      else
        O.AddQuad({A, U, V}, {B, U + 1, V}, {C, U + 1, V + 1}, {D, U, V + 1}, {0, 1, 0});
    }
  return O;
}

// The board's frame and its sides, Width wide, from the surface down to Depth below it.
Object Frame(const std::string& Texture, double Width, double Depth) {
  const double Lo = BoardMin - Width, Hi = BoardMax + Width;
  Object O;
  // Four strips round the squares; their faces toward the squares lie under the surface.
  O.Append(Block("", "", {Lo, -Depth, Lo}, {Hi, 0, BoardMin}, 20, {"-y", "+z"}));
  O.Append(Block("", "", {Lo, -Depth, BoardMax}, {Hi, 0, Hi}, 20, {"-y", "-z"}));
  O.Append(Block("", "", {Lo, -Depth, BoardMin}, {BoardMin, 0, BoardMax}, 20, {"-y", "+x", "+z", "-z"}));
  O.Append(Block("", "", {BoardMax, -Depth, BoardMin}, {Hi, 0, BoardMax}, 20, {"-y", "-x", "+z", "-z"}));
  O.Name = "Frame";
  O.Texture = Texture;
  return O;
}

// Puts light-image coordinates on every corner from its place in the x-z plane.
void MapLightCoordinates(Map& M) {
  for (Object& O : M.Objects) {
    O.Lightmap = M.LightImage;
    for (Triangle& T : O.Triangles)
      for (Corner& C : T.C) {
        const Vec3 P = O.Positions[C.Pos];
        C.LU = (P.x - M.LightMin) / (M.LightMax - M.LightMin);
        C.LV = (P.z - M.LightMin) / (M.LightMax - M.LightMin);
      }
  }
}

// The light image: how much the map's lights fall on the ground, where 0.5 leaves a texture as it
// is (the image modulates twice over).
void BakeLightImage(const Map& M, double Pool) {
  const int Size = 128;
  Image I(Size, Size);
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) {
      const double Wx = M.LightMin + (X + 0.5) / Size * (M.LightMax - M.LightMin);
      const double Wz = M.LightMin + (Y + 0.5) / Size * (M.LightMax - M.LightMin);
      const double R = std::hypot(Wx - Centre, Wz - Centre);
      const double L = 0.3 + 0.32 * std::exp(-(R / Pool) * (R / Pool));
      I.At(X, Y) = {L * 1.02, L, L * 0.94, 1};
    }
  I.Save(Root + "/" + [&] {
    std::string P = M.LightImage;
    std::replace(P.begin(), P.end(), '\\', '/');
    return P;
  }());
}

// --- text --------------------------------------------------------------------------------------

std::string Info(const Map& M) {
  return "{?MAPINFO\nMapName=" + M.Name + "\nMapAuthor=Tavri Chess\nMapCopyrights=Made for Tavri Chess\nMapMusic=\n" +
         "MapDescription=" + M.Description + "\nMapExtraInfo=\nMapScreenShot=\nEND}\n";
}

std::string MeshList(const Map& M) {
  std::string S = "{?MESHLIST\n";
  for (const Instance& I : M.Instances) {
    S += "Mesh=" + I.Name + ";MeshFile=" + I.MeshFile + ";Texture=" + I.Texture + ";Pos=" + VectorText(I.Pos) +
         ";Rot=" + VectorText(I.Rot) + ";Scale=" + VectorText({I.Scale, I.Scale, I.Scale}) +
         ";Mass=0;HasCol=False;FixedPos=False;PyXYZ=(0,0,0);PyParam=(0,0,0);ColType=0;\n";
  }
  return S + "END}\n";
}

std::string Lights(const Map& M) {
  std::string S = "{?LIGHTS\n";
  for (const Light& L : M.Lights) {
    S += "Light=" + L.Name + ";Pos=" + VectorText(L.Pos) + ";Rot=(0,0,0);Scale=(0,0,0);Radius=" + TextNumber(L.Radius) +
         ";r=" + std::to_string(L.R) + ";g=" + std::to_string(L.G) + ";b=" + std::to_string(L.B) +
         ";Brightness=25600000;IsDynamic=0;CastShadows=-1;Att0=" + TextNumber(L.Att0) +
         ";Att1=0;Att2=0;Falloff=100000;Innercone=100000;Outercone=50000;lt=0;\n";
  }
  return S + "END}\n";
}

std::string Dummies(const Map& M) {
  std::string S = "{?DUMMYS\n";
  for (const Dummy& D : M.Dummies)
    S += "Dummy=" + D.Name + ";Pos=" + VectorText(D.Pos) + ";Rot=(0,0,0);Scale=(500000,500000,500000);Type=0;" +
         "r=255;g=255;b=255;Vars=" + D.Vars + ";\n";
  return S + "END}\n";
}

std::string Emitters(const Map& M) {
  std::string S = "{?EMITTERS\n";
  for (const Emitter& E : M.Emitters)
    S += "Emitter=" + E.Name + ";Pos=" + VectorText(E.Pos) +
         ";Rot=(0,0,0);Scale=(100000,100000,100000);Enabled=-1;Offset=(120000,0,120000);"
         "MaxlifeTime=110000;MinlifeTime=60000;MinScale=(350000,350000,350000);MaxScale=(550000,550000,550000);"
         "MinRotation=(0,0,-314159);MaxRotation=(0,0,314159);MaxVelocity=(80000,1000000,80000);"
         "MinVelocity=(-80000,500000,-80000);MaxRotVelocity=(0,0,150000);MinRotVelocity=(0,0,-150000);"
         "MinScaleVelocity=(-250000,-250000,-250000);MaxScaleVelocity=(-150000,-150000,-150000);"
         "Gravity=(0,150000,0);br=255;bg=150;bb=70;er=60;eg=10;eb=0;MaxParticles=40;"
         "TextureName=Textures\\Explostion.jpg;TextureColums=1;TextureRows=1;BlendMode=1;MeshName=;"
         "SpawnInterval=4000;PT=0;\n";
  return S + "END}\n";
}

std::string FogBlock(const Fog& F) {
  return "{?FOG\nEnabled=true\nBegin=" + TextNumber(F.Begin) + "\nEnd=" + TextNumber(F.End) + "\nDensity=50000\nr=" +
         TextNumber(F.Colour_.R) + "\ng=" + TextNumber(F.Colour_.G) + "\nb=" + TextNumber(F.Colour_.B) +
         "\nar=" + TextNumber(F.Ambient.R) + "\nag=" + TextNumber(F.Ambient.G) + "\nab=" + TextNumber(F.Ambient.B) +
         "\nEND}\n";
}

void Write(Map& M, double Pool) {
  MapLightCoordinates(M);
  BakeLightImage(M, Pool);
  std::string S = "Zelvo3D v0.9 (DX9.2006)\n" + Info(M) + "\n";
  for (const Object& O : M.Objects) S += ObjectBlock(O, "{?OBJECT", true) + "\n";
  S += MeshList(M) + "\n" + Lights(M) + "\n" + Dummies(M) + "\n";
  if (!M.Emitters.empty()) S += Emitters(M) + "\n";
  S += FogBlock(M.Mist);
  WriteTextFile(Root + "/Maps/" + M.File, S);
}

// --- the scenes ----------------------------------------------------------------------------------

std::string Camera(const char* Player) { return std::string("ChessClass=camera||Player=") + Player + "||"; }

// Camera points behind each side, over the board and low beside it; the game picks among them.
void AddCameraPoints(Map& M, double Height) {
  M.Dummies.push_back({"CameraWhite1", {Centre, Height, 100}, Camera("white")});
  M.Dummies.push_back({"CameraWhite2", {Centre - 24, Height + 8, 95}, Camera("white")});
  M.Dummies.push_back({"CameraWhite3", {Centre + 24, Height + 8, 95}, Camera("white")});
  M.Dummies.push_back({"CameraBlack1", {Centre, Height, -30}, Camera("black")});
  M.Dummies.push_back({"CameraBlack2", {Centre + 24, Height + 8, -25}, Camera("black")});
  M.Dummies.push_back({"CameraBlack3", {Centre - 24, Height + 8, -25}, Camera("black")});
  M.Dummies.push_back({"CameraOverview1", {-45, Height + 25, Centre}, Camera("overview")});
  M.Dummies.push_back({"CameraOverview2", {115, Height + 30, -20}, Camera("overview")});
  M.Dummies.push_back({"CameraAction1", {Centre + 40, 14, 90}, Camera("action")});
}

// The sky dome stands far below the scene; the sky pass draws it around the camera.
void AddSky(Map& M) {
  const Vec3 Sky{Centre, -3000, Centre};
  M.Dummies.push_back({"Sky", Sky, "Engine.Class=SkyboxInfo||Radius=1000||"});
  M.Instances.push_back({"Sky", "Meshes\\Scenery\\Sky.mesh", "Textures\\Scenery\\Sky.jpg", Sky, {}, 1});
}

// A board of marble on a stone plinth under the open sky, ringed by columns.
void TempleScenery(Map& M) {
  M.Objects.push_back(Squares(false, "Textures\\Board\\MarbleLight.jpg"));
  M.Objects.push_back(Squares(true, "Textures\\Board\\MarbleGreen.jpg"));
  M.Objects.push_back(Frame("Textures\\Board\\Bronze.jpg", 6, 2.5));
  M.Objects.push_back(Block("Plinth", "Textures\\Scenery\\Plinth.jpg", {-30, -12, -30}, {100, -2.5, 100}, 30, {"-y"}));
  M.Objects.push_back(Block("Step", "Textures\\Scenery\\Plinth.jpg", {-40, -18, -40}, {110, -12, 110}, 30, {"-y"}));
  M.Objects.push_back(Block("Ground", "Textures\\Scenery\\Flagstones.jpg", {-400, -20, -400}, {470, -18, 470}, 80,
                            {"-y", "+x", "-x", "+z", "-z"}));
  for (int K = 0; K < 12; ++K) {
    const double A = 2 * Pi * (K + 0.5) / 12;
    M.Instances.push_back({"Column" + std::to_string(K + 1), "Meshes\\Scenery\\Column.mesh",
                           "Textures\\Scenery\\Marble.jpg", {Centre + 130 * std::cos(A), -18, Centre + 130 * std::sin(A)},
                           {}, 1});
  }
  AddSky(M);
  M.Lights.push_back({"Sun", {-420, 260, 140}, 255, 214, 170, 2000, 280});
  M.Lights.push_back({"Sky", {Centre, 400, Centre}, 120, 140, 200, 2000, 420});
  M.Lights.push_back({"Glow", {Centre, 40, 200}, 230, 150, 120, 600, 900});
  M.Mist = {260, 1100, {214 / 255.0, 130 / 255.0, 96 / 255.0, 1}, {0.55, 0.5, 0.55, 1}};
  M.LightMin = -420;
  M.LightMax = 490;
}

Map Temple() {
  Map M;
  M.File = "Temple.map";
  M.Name = "Temple";
  M.Description = "A marble board on a stone plinth,%nringed by columns under the evening sky.";
  M.LightImage = "Textures\\Maps\\TempleLight.jpg";
  TempleScenery(M);
  for (int K = 0; K < 2; ++K) {
    const double X = K == 0 ? -22 : 92;
    M.Instances.push_back({"Brazier" + std::to_string(K + 1), "Meshes\\Scenery\\Brazier.mesh",
                           "Textures\\Scenery\\Brass.jpg", {X, -2.5, 35}, {}, 1});
    M.Emitters.push_back({"Fire" + std::to_string(K + 1), {X, 10, 35}});
  }
  AddCameraPoints(M, 46);
  return M;
}

// The menu scene: the temple board, with walls that nobody sees around it, so that the falling
// pieces stay on the board and the physics world reaches up to where they start.
Map Menu() {
  Map M;
  M.File = "Menu.map";
  M.Name = "Menu";
  M.Description = "The scene behind the main menu.";
  M.LightImage = "Textures\\Maps\\MenuLight.jpg";
  TempleScenery(M);
  const double Lo = BoardMin - 6, Hi = BoardMax + 6, Top = 1300;
  auto Wall = [&](const char* Name, Vec3 Min, Vec3 Max) {
    Object O = Block(Name, "Textures\\Scenery\\Plinth.jpg", Min, Max, 30, {}, 1e9);
    O.Renderable = false;
    M.Objects.push_back(O);
  };
  // Thick enough that a piece thrown against one does not pass through between two steps.
  const double T = 5;
  Wall("WallNorth", {Lo - T, -2.5, Lo - T}, {Hi + T, Top, Lo});
  Wall("WallSouth", {Lo - T, -2.5, Hi}, {Hi + T, Top, Hi + T});
  Wall("WallWest", {Lo - T, -2.5, Lo}, {Lo, Top, Hi});
  Wall("WallEast", {Hi, -2.5, Lo}, {Hi + T, Top, Hi});
  M.Dummies.push_back({"MenuView1", {-60, 70, -50}, Camera("overview")});
  M.Dummies.push_back({"MenuView2", {130, 80, -40}, Camera("overview")});
  M.Dummies.push_back({"MenuView3", {120, 60, 120}, Camera("overview")});
  M.Dummies.push_back({"MenuView4", {-50, 90, 110}, Camera("overview")});
  return M;
}

// A wooden board on a table in a panelled study, under a hanging lamp.
Map Study() {
  Map M;
  M.File = "Study.map";
  M.Name = "Study";
  M.Description = "A wooden board on the table of a quiet study,%nlit by a hanging lamp.";
  M.LightImage = "Textures\\Maps\\StudyLight.jpg";
  M.Objects.push_back(Squares(false, "Textures\\Board\\Maple.jpg"));
  M.Objects.push_back(Squares(true, "Textures\\Board\\Walnut.jpg"));
  M.Objects.push_back(Frame("Textures\\Board\\Mahogany.jpg", 5, 3));
  M.Objects.push_back(Block("TableTop", "Textures\\Scenery\\Oak.jpg", {-45, -7, -35}, {115, -3, 105}, 40, {"-y"}));
  for (double X : {-38.0, 102.0})
    for (double Z : {-28.0, 92.0})
      M.Objects.push_back(Block("TableLeg", "Textures\\Scenery\\Oak.jpg", {X, -80, Z}, {X + 6, -7, Z + 6}, 20,
                                {"-y", "+y"}));
  M.Objects.push_back(Block("Floor", "Textures\\Scenery\\Planks.jpg", {-220, -82, -220}, {290, -80, 290}, 60,
                            {"-y", "+x", "-x", "+z", "-z"}));
  M.Objects.push_back(Block("Rug", "Textures\\Scenery\\Rug.jpg", {-75, -80, -60}, {145, -79.8, 130}, 220,
                            {"-y", "+x", "-x", "+z", "-z"}));
  // The room's walls show only their face toward the room.
  auto Wall = [&](Vec3 Min, Vec3 Max, const std::string& Face) {
    std::vector<std::string> Skip{"+x", "-x", "+y", "-y", "+z", "-z"};
    Skip.erase(std::find(Skip.begin(), Skip.end(), Face));
    M.Objects.push_back(Block("Wall", "Textures\\Scenery\\Panels.jpg", Min, Max, 80, Skip));
  };
  Wall({-222, -82, -222}, {290, 160, -220}, "+z");
  Wall({-222, -82, 290}, {290, 160, 292}, "-z");
  Wall({-222, -82, -220}, {-220, 160, 290}, "+x");
  Wall({290, -82, -220}, {292, 160, 290}, "-x");
  M.Instances.push_back({"Lamp", "Meshes\\Scenery\\Lamp.mesh", "Textures\\Scenery\\Brass.jpg", {Centre, 72, Centre}, {}, 1});
  M.Lights.push_back({"Lamp", {Centre, 70, Centre}, 255, 226, 180, 600, 265});
  M.Lights.push_back({"Window", {Centre - 120, 90, 170}, 150, 170, 220, 600, 520});
  M.Lights.push_back({"Hearth", {Centre + 150, 10, -100}, 230, 130, 70, 600, 700});
  M.Mist = {170, 520, {0.09, 0.06, 0.045, 1}, {0.5, 0.44, 0.38, 1}};
  M.LightMin = -230;
  M.LightMax = 300;
  AddCameraPoints(M, 44);
  return M;
}

void KeyFile() {
  // Codes of the engine's input code space: the arrow keys and the space bar.
  WriteTextFile(Root + "/Chess.ini", "[Keys]\nUp=200\nDown=208\nLeft=203\nRight=205\nSelect=57\n");
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: make_maps DATA_FOLDER\n");
    return 2;
  }
  try {
    Root = Argv[1];
    Map M = Menu();
    Write(M, 70);
    Map T = Temple();
    Write(T, 70);
    Map S = Study();
    Write(S, 55);
    KeyFile();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "make_maps: %s\n", E.what());
    return 1;
  }
  return 0;
}
