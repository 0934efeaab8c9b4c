#include "engine/api/ResourceMap.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/api/EngineForm.h"
#include "engine/api/EngineMeshFunctions.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DMeshList.h"
#include "engine/services/Zelvo3DFont.h"
#include "engine/services/Zelvo3DGUI.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Forms.h"

namespace zelvo {

namespace {

constexpr std::string_view WebAddress = "http://www.example.org/zelvo3d";

std::string JoinLines(std::initializer_list<std::string_view> Lines) {
  std::string Text;
  for (std::string_view Line : Lines) {
    Text += Line;
    Text += "\r\n";
  }
  return Text;
}

// --- Geometry of the two meshes ---

struct TPoint {
  double X, Y, Z;
};

TPoint operator+(TPoint A, TPoint B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
TPoint operator-(TPoint A, TPoint B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
TPoint operator*(TPoint A, double S) { return {A.X * S, A.Y * S, A.Z * S}; }
double Dot(TPoint A, TPoint B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
TPoint Cross(TPoint A, TPoint B) { return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X}; }

// A face of the cube: its outward axis N and in-plane axes U, V with U x V = N, so that a square's
// corners taken as below wind clockwise seen from outside, the side that culling keeps.
struct TFace {
  TPoint N, U, V;
};

const TFace Faces[6] = {
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
};

// A square's corners in text order: (-u, +v), (+u, +v), (-u, -v), (+u, -v).
constexpr double CornerU[4] = {-1, 1, -1, 1};
constexpr double CornerV[4] = {1, 1, -1, -1};
// Its sides, each from one corner to the next around the square.
constexpr int Sides[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};

TPoint OnFace(const TFace& F, double Depth, double U, double V) { return F.N * Depth + F.U * U + F.V * V; }

// A text number: the value times 100000, rounded.
std::string Fixed(double Value) { return std::to_string(std::llround(Value * 100000)); }

// A texture coordinate as a text number of six digits.
std::string FixedUV(double Value) {
  std::string Digits = Fixed(Value);
  return std::string(Digits.size() < 6 ? 6 - Digits.size() : 0, '0') + Digits;
}

struct TCorner {
  int Index;  // 1-based, as the text numbers positions
  double U, V;
};

// The positions and triangles of one mesh block, positions shared by their place.
class TMeshBuilder {
public:
  int Point(TPoint P) {
    const auto Key =
        std::make_tuple(std::llround(P.X * 100000), std::llround(P.Y * 100000), std::llround(P.Z * 100000));
    if (const auto Found = FIndex.find(Key); Found != FIndex.end()) return Found->second;
    FPoints.push_back(P);
    return FIndex[Key] = static_cast<int>(FPoints.size());
  }
  const TPoint& At(int Index) const { return FPoints[static_cast<size_t>(Index - 1)]; }
  // A triangle wound to face Outward.
  void Triangle(TCorner A, TCorner B, TCorner C, TPoint Outward) {
    if (Dot(Cross(At(B.Index) - At(A.Index), At(C.Index) - At(A.Index)), Outward) < 0) std::swap(B, C);
    FTriangles.push_back({A, B, C});
  }
  // The block text of the object named Object, textured with "Cube.jpg".
  std::string Text(const std::string& Object) const {
    std::string Vector = "Vector=V0(0,0,0);";
    for (size_t I = 0; I < FPoints.size(); ++I) {
      const TPoint& P = FPoints[I];
      Vector += std::string("V") + std::to_string(I + 1) + "(" + Fixed(P.X) + "," + Fixed(P.Y) + "," + Fixed(P.Z) + ");";
    }
    std::string Text =
        JoinLines({"", "{?MESH", "Object=" + Object, "Texture=Cube.jpg", "Renderable=1", "Cull=3", Vector});
    for (const auto& T : FTriangles) {
      Text += "Vertex=";
      for (const TCorner& C : T) Text += std::string("V") + std::to_string(C.Index) + "(" + FixedUV(C.U) + "," + FixedUV(C.V) + ");";
      Text += "\r\n";
    }
    return Text + "END}\r\n";
  }

private:
  std::vector<TPoint> FPoints;
  std::map<std::tuple<long long, long long, long long>, int> FIndex;
  std::vector<std::array<TCorner, 3>> FTriangles;
};

// The frame's sizes: edge 25 with a rounded bevel of radius 2 (flat faces within +-10.5), window
// holes of half-size 9.9 whose rim lies 0.01 proud, a chamfer into tunnels of half-size 9.5, and
// the hollow inside within +-10.5.
constexpr double Half = 12.5;
constexpr double Flat = 10.5;
constexpr double Rim = 9.9;
constexpr double RimDepth = 12.51;
constexpr double Tunnel = 9.5;
constexpr double TunnelTop = 12.1;
constexpr double Hollow = 10.5;
const double EdgeMid = Flat + (Half - Flat) / std::sqrt(2.0);
const double CornerMid = Flat + (Half - Flat) / std::sqrt(3.0);

// Texture coordinates project a corner on the face whose axis lies nearest the way its part of the
// frame faces, +-12.5 to the texture's 0.02429 .. 0.97571.
double TextureOf(double Coordinate) { return 0.5 + Coordinate * (0.47571 / Half); }

const TFace& NearestFace(TPoint Normal) {
  const TFace* Best = &Faces[0];
  for (const TFace& F : Faces)
    if (Dot(F.N, Normal) > Dot(Best->N, Normal)) Best = &F;
  return *Best;
}

class TBoxBuilder {
public:
  std::string Text() {
    std::array<std::array<int, 4>, 6> Outer{}, RimCorners{}, Top{}, Bottom{};
    for (int F = 0; F < 6; ++F) {
      Square(Faces[F], Half, Flat, Outer[F]);
      Square(Faces[F], RimDepth, Rim, RimCorners[F]);
      Square(Faces[F], TunnelTop, Tunnel, Top[F]);
      Square(Faces[F], Hollow, Tunnel, Bottom[F]);
    }
    for (int F = 0; F < 6; ++F) {
      const TFace& Face = Faces[F];
      for (const auto& [I, J] : Sides) {
        const TPoint Side = Face.U * ((CornerU[I] + CornerU[J]) / 2) + Face.V * ((CornerV[I] + CornerV[J]) / 2);
        Quad(Outer[F][I], Outer[F][J], RimCorners[F][J], RimCorners[F][I], Face.N);
        Quad(RimCorners[F][I], RimCorners[F][J], Top[F][J], Top[F][I], Face.N);
        Quad(Top[F][I], Top[F][J], Bottom[F][J], Bottom[F][I], Side * -1);
        const int HollowI = M.Point(OnFace(Face, Hollow, CornerU[I] * Hollow, CornerV[I] * Hollow));
        const int HollowJ = M.Point(OnFace(Face, Hollow, CornerU[J] * Hollow, CornerV[J] * Hollow));
        Quad(Bottom[F][I], Bottom[F][J], HollowJ, HollowI, Face.N * -1);
      }
    }
    Edges();
    Corners();
    return M.Text("Cube");
  }

private:
  void Square(const TFace& F, double Depth, double Size, std::array<int, 4>& Corners) {
    for (int C = 0; C < 4; ++C) Corners[C] = M.Point(OnFace(F, Depth, CornerU[C] * Size, CornerV[C] * Size));
  }
  void Triangle(int A, int B, int C, TPoint Outward) {
    const TFace& F = NearestFace(Outward);
    auto Corner = [&](int Index) {
      return TCorner{Index, TextureOf(Dot(M.At(Index), F.U)), TextureOf(-Dot(M.At(Index), F.V))};
    };
    M.Triangle(Corner(A), Corner(B), Corner(C), Outward);
  }
  void Quad(int A, int B, int C, int D, TPoint Outward) {
    Triangle(A, B, C, Outward);
    Triangle(A, C, D, Outward);
  }
  // Each of the 12 edges: a strip of two quads from one face's flat square over the bevel's middle
  // to the other's.
  void Edges() {
    for (int A = 0; A < 6; ++A)
      for (int B = A + 1; B < 6; ++B) {
        const TPoint NA = Faces[A].N, NB = Faces[B].N;
        if (Dot(NA, NB) != 0) continue;
        const TPoint Along = Cross(NA, NB);
        int Row[2][3];
        for (int End = 0; End < 2; ++End) {
          const TPoint At = Along * (End ? Flat : -Flat);
          Row[End][0] = M.Point(NA * Half + NB * Flat + At);
          Row[End][1] = M.Point((NA + NB) * EdgeMid + At);
          Row[End][2] = M.Point(NB * Half + NA * Flat + At);
        }
        Quad(Row[0][0], Row[1][0], Row[1][1], Row[0][1], NA + NB);
        Quad(Row[0][1], Row[1][1], Row[1][2], Row[0][2], NA + NB);
      }
  }
  // Each of the 8 corners: a triangle from every face's flat corner to the two bevel middles
  // beside it, and a fan about the corner's middle between the three bevel middles.
  void Corners() {
    for (int Signs = 0; Signs < 8; ++Signs) {
      const double S[3] = {Signs & 1 ? 1.0 : -1.0, Signs & 2 ? 1.0 : -1.0, Signs & 4 ? 1.0 : -1.0};
      const TPoint Out{S[0], S[1], S[2]};
      auto Along = [&](int Axis, double OnAxis, double Others) {
        double C[3];
        for (int K = 0; K < 3; ++K) C[K] = S[K] * (K == Axis ? OnAxis : Others);
        return M.Point({C[0], C[1], C[2]});
      };
      int FaceCorner[3], Middle[3];
      for (int Axis = 0; Axis < 3; ++Axis) {
        FaceCorner[Axis] = Along(Axis, Half, Flat);
        Middle[Axis] = Along(Axis, Flat, EdgeMid);
      }
      const int Centre = M.Point(Out * CornerMid);
      for (int Axis = 0; Axis < 3; ++Axis) {
        Triangle(FaceCorner[Axis], Middle[(Axis + 1) % 3], Middle[(Axis + 2) % 3], Out);
        Triangle(Middle[Axis], Middle[(Axis + 1) % 3], Centre, Out);
      }
    }
  }

  TMeshBuilder M;
};

}  // namespace

// --- The texts ---

std::string BuildResourceMapText() {
  return JoinLines({
      "Zelvo3D v0.9 (DX9.2006)",
      "{?MAPINFO",
      "MapAuthor=Zelvo3D engine",
      "MapCopyrights=The start-up scene of the Zelvo3D engine",
      "MapName=",
      "MapMusic=",
      "MapDescription=",
      "MapExtraInfo=",
      "MapScreenShot=",
      "END}",
      "",
      "{?DUMMYS",
      "END}",
      "",
      "{?TRIGGERS",
      "END}",
      "",
      "{?LIGHTS",
      "Light=Light 2;Pos=(-9400000,0,6400000);Rot=(0,0,0);Scale=(0,0,0);Radius=25600000;r=255;g=128;b=128;"
      "Brightness=25600000;IsDynamic=0;CastShadows=-1;Att0=0;Att1=100000;Att2=0;Falloff=100000;Innercone=100000;"
      "Outercone=50000;lt=0;",
      "Light=Light 1 1;Pos=(11000000,0,-4200000);Rot=(0,0,0);Scale=(0,0,0);Radius=25600000;r=0;g=128;b=255;"
      "Brightness=25600000;IsDynamic=0;CastShadows=-1;Att0=0;Att1=100000;Att2=0;Falloff=100000;Innercone=100000;"
      "Outercone=50000;lt=0;",
      "END}",
      "",
      "{?SCRIPT",
      "LogoRotate",
      "LevelScript",
      "function Run(LagCount : single): Longint;",
      "var i, j : integer;",
      "    x, y, z : single;",
      "begin",
      "  i := MeshInfoGetIndex('Box');",
      "  j := MeshInfoGetIndex('Window');",
      "  if (i<>-1) and (j<>-1) then",
      "  begin",
      "    MeshInfoGetRot(i, x, y, z);",
      "    MeshInfoSetRot(i, x+(1*LagCount), y+(0.60*LagCount), z);",
      "",
      "    MeshInfoGetRot(i, x, y, z);",
      "    MeshInfoSetRot(j, x, y, z)",
      "  end else",
      "    Log('bla...');",
      "",
      "  Result := 1;",
      "end;",
      "",
      "begin",
      "",
      "end.",
      "",
      "END}",
  });
}

std::string BuildBoxMeshText() { return TBoxBuilder().Text(); }

std::string BuildWinMeshText() {
  // Six squares inside the frame's tunnels, each textured as the one strip of the texture.
  constexpr double Size = 8.9, Depth = 11.41, Low = 0.11038, High = 0.88962;
  TMeshBuilder M;
  for (const TFace& F : Faces) {
    int C[4];
    for (int K = 0; K < 4; ++K) C[K] = M.Point(OnFace(F, Depth, CornerU[K] * Size, CornerV[K] * Size));
    M.Triangle({C[0], Low, High}, {C[2], Low, High}, {C[3], High, High}, F.N);
    M.Triangle({C[0], Low, High}, {C[3], High, High}, {C[1], High, High}, F.N);
  }
  return M.Text("Windows");
}

// --- The scene ---

void RegisterResourceMesh(const std::string& MeshName, const std::string& MeshText) {
  try {
    TZelvo3D_MeshList& Meshes = *Zelvo3D_Engine->Geometry->MeshList;
    Meshes.AddMesh(MeshName);
    TZelvo3D_Mesh& Mesh = *Meshes.Meshes.back();
    TZelvo3D_Object& Object = *Mesh.LODs[static_cast<size_t>(Mesh.AddLOD(0))].Object;
    Object.LoadFromBlock(MeshText, "{?MESH");
    Object.Build(Zelvo3D_Engine->Screen);
    Mesh.CalcLODRadii();
    Mesh.SetName(MeshName);
  } catch (const std::exception&) {
    MessageBox("Error @ " + MeshName, Application().Title);
  }
}

namespace {

// A text going into an export: a length byte, then the characters.
class TShortText {
public:
  explicit TShortText(std::string_view Text) : FBytes(WriteShort(Text)) {}
  operator TZelvo3DShortText() const { return FBytes.data(); }

private:
  static std::array<uint8_t, 256> WriteShort(std::string_view Text) {
    std::array<uint8_t, 256> Bytes{};
    WriteShortResult(Bytes.data(), Text);
    return Bytes;
  }
  std::array<uint8_t, 256> FBytes;
};

void PlaceMesh(std::string_view Name, std::string_view MeshName) {
  const TZelvo3DHandle Handle = Zelvo3DMeshCreate(TShortText(Name), TShortText(MeshName), TShortText(""));
  Zelvo3DMeshSetPosition(Handle, 0, 0, 32);
  Zelvo3DMeshSetRotation(Handle, 0, 0, 0);
  Zelvo3DMeshSetTexture(Handle, TShortText("Cube.jpg"));
}

// Opens the start-up gate while it lives; the gate closes again however the build ends.
class TOpenGate {
public:
  TOpenGate() { IntroRunning = false; }
  ~TOpenGate() { IntroRunning = true; }
  TOpenGate(const TOpenGate&) = delete;
  TOpenGate& operator=(const TOpenGate&) = delete;
};

}  // namespace

void BuildIntro() {
  if (!IntroRunning) return;
  const TOpenGate Open;
  TZelvo3D_Engine& Engine = *Zelvo3D_Engine;
  Engine.LoadMapText(BuildResourceMapText(), "Resource.map");
  RegisterResourceMesh("Win.mesh", BuildWinMeshText());
  RegisterResourceMesh("Box.mesh", BuildBoxMeshText());
  PlaceMesh("Box", "Box.mesh");
  PlaceMesh("Window", "Win.mesh");
  TZelvo3D_GUI& GUI = *Engine.GUI;
  GUI.Fonts->AddWindowsFont("Arial", PrintableCharacters(), 24, 0);
  GUI.AddWindow("Window1", "", 20, 20, 60, 60, false);
  GUI.AddLabel("Window1", "power", "Powered by Zelvo3D", 1, 50, 90, 5.0f, 3);
  GUI.AddLabel("Window1", "url", std::string(WebAddress), 1, 50, 95, 5.0f, 3);
}

}  // namespace zelvo
