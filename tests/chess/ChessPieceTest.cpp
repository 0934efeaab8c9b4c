// Chess pieces in the running program, read back from the engine: each letter's instance, texture
// and smoke emitter, no mesh for other letters, the glide to a new cell with the smoke on only
// while under way, the release of both engine objects, and a mesh file that fails to load.
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "chess/ChessPiece.h"
#include "engine/api/EngineMeshFunctions.h"
#include "engine/api/EngineParticles.h"
#include "tests/chess/ProgramHost.h"

namespace zelvo::test {

struct TMeshCreate {
  std::string Name, MeshFile, Texture;
  bool operator==(const TMeshCreate&) const = default;
};
void PrintTo(const TMeshCreate& C, std::ostream* Out) { *Out << C.Name << ", " << C.MeshFile << ", " << C.Texture; }

std::vector<TMeshCreate> MeshCreates;
std::vector<std::string> LogLines;

template <class TFunction>
TFunction* Real(const char* Name) {
  return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, Name));
}

}  // namespace zelvo::test

// No export reads back an instance's mesh file or the log, so the program's calls are recorded on
// their way to the library.
namespace zelvo {
extern "C" {

TZelvo3DHandle Zelvo3DMeshCreate(TZelvo3DShortText Name, TZelvo3DShortText MeshFile, TZelvo3DShortText Texture) {
  static auto* Library = test::Real<decltype(Zelvo3DMeshCreate)>("Zelvo3DMeshCreate");
  test::MeshCreates.push_back({ShortTextToString(Name), ShortTextToString(MeshFile), ShortTextToString(Texture)});
  return Library(Name, MeshFile, Texture);
}

void Zelvo3DLog(TZelvo3DShortText Text) {
  static auto* Library = test::Real<decltype(Zelvo3DLog)>("Zelvo3DLog");
  test::LogLines.push_back(ShortTextToString(Text));
  Library(Text);
}

}  // extern "C"
}  // namespace zelvo

namespace zelvo::test {
namespace {

namespace fs = std::filesystem;

// The installed program folder, placed entry by entry, with private copies of the piece meshes
// so that one of them can be broken.
class TDataFolder {
public:
  TDataFolder() {
    std::string Template = (fs::temp_directory_path() / "chess-pieces-XXXXXX").string();
    if (!mkdtemp(Template.data())) throw std::runtime_error("no temporary folder");
    Root = Template;
    PlaceEntries(Installed, Root, "Meshes");
    PlaceEntries(Installed / "Meshes", Root / "Meshes", "Pieces");
    fs::create_directories(Root / "Meshes" / "Pieces");
    for (const fs::directory_entry& E : fs::directory_iterator(Installed / "Meshes" / "Pieces")) Restore(E.path().filename());
  }
  ~TDataFolder() { fs::remove_all(Root); }

  void Break(const std::string& PieceMesh) { std::ofstream(Root / "Meshes" / "Pieces" / PieceMesh) << "distance=far\n"; }
  void Restore(const fs::path& PieceMesh) {
    fs::copy_file(Installed / "Meshes" / "Pieces" / PieceMesh, Root / "Meshes" / "Pieces" / PieceMesh,
                  fs::copy_options::overwrite_existing);
  }

  const fs::path Installed = ZELVO_BIN_DIR;
  fs::path Root;

private:
  static void PlaceEntries(const fs::path& From, const fs::path& To, const std::string& Except) {
    fs::create_directories(To);
    for (const fs::directory_entry& E : fs::directory_iterator(From))
      if (E.path().filename() != Except) PlaceInstalled(E.path(), To / E.path().filename());
  }
};

struct TVec {
  float x = -7, y = -7, z = -7;
  bool operator==(const TVec&) const = default;
};
void PrintTo(const TVec& V, std::ostream* Out) { *Out << "(" << V.x << ", " << V.y << ", " << V.z << ")"; }

TVec MeshPosition(void* H) {
  TVec V;
  Zelvo3DMeshGetPosition(H, &V.x, &V.y, &V.z);
  return V;
}
TVec MeshRotation(void* H) {
  TVec V;
  Zelvo3DMeshGetRotation(H, &V.x, &V.y, &V.z);
  return V;
}
TVec EmitterPosition(void* H) {
  TVec V;
  Zelvo3DEmitterGetPosition(H, &V.x, &V.y, &V.z);
  return V;
}
uint8_t Enabled(void* H) {
  uint8_t E = 0xEE;
  Zelvo3DEmitterGetEnabled(H, &E);
  return E;
}
std::string MeshTexture(void* H) {
  uint8_t Buffer[256] = {};
  Zelvo3DMeshGetTexture(H, Buffer, 255);
  return ShortTextToString(Buffer);
}

std::vector<void*> Walked;
void Remember(void* H) { Walked.push_back(H); }
std::vector<void*> Meshes() {
  Walked.clear();
  Zelvo3DMeshForEach(&Remember);
  return Walked;
}
std::vector<void*> Emitters() {
  Walked.clear();
  Zelvo3DEmitterForEach(&Remember);
  return Walked;
}
bool Holds(const std::vector<void*>& List, void* H) { return std::find(List.begin(), List.end(), H) != List.end(); }

constexpr float Pi = 3.1415927f;

void ExpectTheSmokeEmitter(void* H) {
  EXPECT_EQ(Zelvo3DEmitterGetByName(TShortText("Smokez0r")), H);
  int32_t MaxParticles = -7, BlendMode = -7;
  uint8_t Texture[256] = {};
  float SpawnInterval = -7, MinLifeTime = -7, MaxLifeTime = -7;
  Zelvo3DEmitterGetEmitterData(H, &MaxParticles, &BlendMode, Texture, 255, &SpawnInterval, &MinLifeTime, &MaxLifeTime);
  EXPECT_EQ(MaxParticles, 30);
  EXPECT_EQ(BlendMode, 3);
  EXPECT_EQ(ShortTextToString(Texture), "Textures\\Smoke.jpg");
  EXPECT_FLOAT_EQ(SpawnInterval, 0.08f);
  EXPECT_FLOAT_EQ(MinLifeTime, 0.5f);
  EXPECT_FLOAT_EQ(MaxLifeTime, 2.0f);

  TZelvo3D_EmitterMovement M;
  std::memset(static_cast<void*>(&M), 0xEE, sizeof M);
  Zelvo3DEmitterGetMovement(H, &M);
  const std::pair<const char*, TVec> Expected[] = {
      {"Offset", {2, 0, 2}},           {"MinScale", {4, 4, 4}},          {"MaxScale", {5, 5, 5}},
      {"MinRotation", {-Pi, -Pi, -Pi}}, {"MaxRotation", {Pi, Pi, Pi}},    {"MinVelocity", {-1, -1, -1}},
      {"MaxVelocity", {1, 1, 1}},       {"MinRotVelocity", {-1, -1, -1}}, {"MaxRotVelocity", {1, 1, 1}},
      {"MinScaleVelocity", {12, 12, 12}}, {"MaxScaleVelocity", {16, 16, 16}},
      {"BeginColor", {256, 256, 256}},  {"EndColor", {0, 0, 0}},          {"Gravity", {0, 2, 0}},
  };
  const TZelvo3D_Vector* Got = &M.Offset;
  for (size_t I = 0; I < std::size(Expected); ++I)
    EXPECT_EQ((TVec{Got[I].x, Got[I].y, Got[I].z}), Expected[I].second) << Expected[I].first;
}

// Runs first: the broken mesh must not have been loaded yet.
void ExpectABrokenMeshToLeaveABarePiece(TDataFolder& Data) {
  SCOPED_TRACE("broken mesh");
  Data.Break("Bishop.mesh");
  LogLines.clear();
  const size_t EmittersBefore = Emitters().size();
  TChessPiece Piece(3, 4, 'b');
  EXPECT_EQ(Piece.PieceMesh(), nullptr);
  EXPECT_EQ(Piece.SmokeEmitter(), nullptr);
  EXPECT_EQ(Emitters().size(), EmittersBefore);
  EXPECT_EQ(LogLines, std::vector<std::string>{"Error@ b"});
  SDL_Window* Log = FindWindow("Zelvo3D Log");
  ASSERT_NE(Log, nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(Log) & SDL_WINDOW_HIDDEN, 0u) << "the log is shown";
  // The game keeps such a piece; it stands still and has nothing to release.
  Piece.Update(0.1f);
  Piece.Release();
  EXPECT_EQ(Piece.CellX(), 3);
  EXPECT_EQ(Piece.CellY(), 4);
  EXPECT_EQ(Piece.Letter(), 'b');
  EXPECT_TRUE(Piece.IsBlack());
  Data.Restore("Bishop.mesh");
}

void ExpectEachLetterToMakeItsPieceAndTheReleaseToDeleteIt() {
  SCOPED_TRACE("letters");
  struct TCase {
    char Letter;
    TMeshCreate Create;
    bool Black;
  };
  const std::string W = "Textures\\PieceWhite.jpg", B = "Textures\\PieceBlack.jpg";
  const TCase Cases[] = {
      {'P', {"Pawn", "Meshes\\Pieces\\Pawn.mesh", W}, false},     {'p', {"Pawn", "Meshes\\Pieces\\Pawn.mesh", B}, true},
      {'N', {"Knight", "Meshes\\Pieces\\Knight.mesh", W}, false}, {'n', {"Knight", "Meshes\\Pieces\\Knight.mesh", B}, true},
      {'B', {"Boshop", "Meshes\\Pieces\\Bishop.mesh", W}, false}, {'b', {"Boshop", "Meshes\\Pieces\\Bishop.mesh", B}, true},
      {'R', {"Rook", "Meshes\\Pieces\\Rook.mesh", W}, false},     {'r', {"Rook", "Meshes\\Pieces\\Rook.mesh", B}, true},
      {'Q', {"Queen", "Meshes\\Pieces\\Queen.mesh", W}, false},   {'q', {"Queen", "Meshes\\Pieces\\Queen.mesh", B}, true},
      {'K', {"King", "Meshes\\Pieces\\King.mesh", W}, false},     {'k', {"King", "Meshes\\Pieces\\King.mesh", B}, true},
  };
  std::vector<std::unique_ptr<TChessPiece>> Pieces;
  for (int I = 0; I < static_cast<int>(std::size(Cases)); ++I) {
    const TCase& C = Cases[I];
    SCOPED_TRACE(std::string(1, C.Letter));
    MeshCreates.clear();
    LogLines.clear();
    const int X = I % 8, Y = 7 - I / 8;
    auto& Piece = *Pieces.emplace_back(std::make_unique<TChessPiece>(X, Y, C.Letter));
    EXPECT_EQ(MeshCreates, std::vector<TMeshCreate>{C.Create});
    EXPECT_TRUE(LogLines.empty());
    void* Mesh = Piece.PieceMesh();
    ASSERT_NE(Mesh, nullptr);
    EXPECT_EQ(Zelvo3DMeshGetByName(TShortText(C.Create.Name)), Mesh);
    EXPECT_EQ(MeshTexture(Mesh), C.Create.Texture);
    EXPECT_EQ(MeshPosition(Mesh), (TVec{X * 10.0f, 5.2f, Y * 10.0f}));
    EXPECT_EQ(MeshRotation(Mesh), (TVec{0, 0, 1.5707964f}));
    ASSERT_NE(Piece.SmokeEmitter(), nullptr);
    ExpectTheSmokeEmitter(Piece.SmokeEmitter());
    EXPECT_EQ(Piece.IsBlack(), C.Black);
    EXPECT_EQ(Piece.CellX(), X);
    EXPECT_EQ(Piece.CellY(), Y);
    EXPECT_EQ(Piece.Letter(), C.Letter);
  }

  // Each release takes its own mesh and emitter, no other.
  for (size_t I = 0; I < Pieces.size(); ++I) {
    void* Mesh = Pieces[I]->PieceMesh();
    void* Smoke = Pieces[I]->SmokeEmitter();
    const size_t MeshCount = Meshes().size(), EmitterCount = Emitters().size();
    Pieces[I]->Release();
    EXPECT_FALSE(Holds(Meshes(), Mesh)) << Cases[I].Letter;
    EXPECT_FALSE(Holds(Emitters(), Smoke)) << Cases[I].Letter;
    EXPECT_EQ(Meshes().size(), MeshCount - 1);
    EXPECT_EQ(Emitters().size(), EmitterCount - 1);
    EXPECT_EQ(Pieces[I]->PieceMesh(), nullptr);
    EXPECT_EQ(Pieces[I]->SmokeEmitter(), nullptr);
  }

  for (const char Letter : {' ', '_', 'x', 'A', 'Z', '1'}) {
    MeshCreates.clear();
    const size_t MeshCount = Meshes().size(), EmitterCount = Emitters().size();
    TChessPiece Piece(1, 1, Letter);
    EXPECT_EQ(Piece.PieceMesh(), nullptr) << Letter;
    EXPECT_EQ(Piece.SmokeEmitter(), nullptr) << Letter;
    EXPECT_TRUE(MeshCreates.empty()) << Letter;
    EXPECT_EQ(Meshes().size(), MeshCount) << Letter;
    EXPECT_EQ(Emitters().size(), EmitterCount) << Letter;
    EXPECT_TRUE(Piece.IsBlack()) << Letter;
    Piece.Update(0.1f);
  }
}

// One update; the smoke must be on exactly while the piece is more than a unit from its cell, and
// it must stay under the piece at height 1.
TVec Step(TChessPiece& Piece, float DeltaTime) {
  Piece.Update(DeltaTime);
  const TVec P = MeshPosition(Piece.PieceMesh());
  const float Distance = std::hypot(Piece.CellX() * 10.0f - P.x, Piece.CellY() * 10.0f - P.z);
  EXPECT_EQ(Enabled(Piece.SmokeEmitter()), Distance > 1.0f ? 1 : 0) << "at " << Distance;
  EXPECT_EQ(EmitterPosition(Piece.SmokeEmitter()), (TVec{P.x, 1.0f, P.z}));
  return P;
}

void ExpectTheGlideToTheNewCell() {
  SCOPED_TRACE("glide");
  TChessPiece Piece(2, 3, 'Q');
  ASSERT_NE(Piece.PieceMesh(), nullptr);
  EXPECT_EQ(Step(Piece, 1 / 60.0f), (TVec{20, 5.2f, 30})) << "a piece on its cell stays there";
  EXPECT_EQ(Enabled(Piece.SmokeEmitter()), 0);
  EXPECT_EQ(Step(Piece, 0), (TVec{20, 5.2f, 30})) << "an empty frame";

  Piece.SetCell(2, 4);
  EXPECT_EQ(Piece.CellY(), 4);
  TVec P;
  for (int Frame = 0; Frame < 60; ++Frame) P = Step(Piece, 1 / 60.0f);
  // Each frame covers a thirtieth of what is left: about 87 % of the way in a second.
  EXPECT_NEAR((P.z - 30) / 10, 1 - std::pow(29.0 / 30.0, 60), 1e-4);
  EXPECT_FLOAT_EQ(P.x, 20);
  EXPECT_FLOAT_EQ(P.y, 5.2f);
  EXPECT_EQ(Enabled(Piece.SmokeEmitter()), 1) << "still more than a unit away";
  for (int Frame = 0; Frame < 600; ++Frame) P = Step(Piece, 1 / 60.0f);
  EXPECT_NEAR(P.z, 40, 1e-3) << "at rest";
  EXPECT_EQ(Enabled(Piece.SmokeEmitter()), 0);

  // Lifted above its cell, it sinks back, and the smoke stays on the ground and off.
  Zelvo3DMeshSetPosition(Piece.PieceMesh(), 20, 30, 40);
  P = Step(Piece, 0.1f);
  EXPECT_LT(P.y, 30);
  EXPECT_GT(P.y, 5.2f);

  // A frame longer than the glide time (the first after a map load) lands the piece on its cell.
  Piece.SetCell(2, 3);
  P = Step(Piece, 0.75f);
  EXPECT_EQ(P, (TVec{20, 5.2f, 30}));
  EXPECT_EQ(Enabled(Piece.SmokeEmitter()), 0);
  P = Step(Piece, 1 / 60.0f);
  EXPECT_EQ(P, (TVec{20, 5.2f, 30})) << "and stays there";
  Piece.Release();
}

TEST(ChessPiece, PiecesStandOnTheirCellsGlideWithSmokeAndGoWithTheirEngineObjects) {
  TDataFolder Data;
  bool Done = false;
  ProgramRun Program([&] {
    if (Done || !MainForm || !MainForm->ChessBoard) return;
    // The start-up time is over: the engine takes new objects.
    Done = true;
    // The menu's falling pieces have loaded every piece mesh; the clear forgets them, so that the
    // broken one is read again.
    Zelvo3DClear();
    ExpectABrokenMeshToLeaveABarePiece(Data);
    ExpectEachLetterToMakeItsPieceAndTheReleaseToDeleteIt();
    ExpectTheGlideToTheNewCell();
    MainForm->RequestQuit();
  });
  EXPECT_EQ(Program.Run(Data.Root), 0);
  EXPECT_TRUE(Done);
  EXPECT_TRUE(Program.Boxes.empty()) << Program.Boxes.front().Text;
}

}  // namespace
}  // namespace zelvo::test
