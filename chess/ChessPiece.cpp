/*
 * Places one chess piece in the scene: a mesh chosen by the piece's letter, white or black
 * textured by its case, and a smoke emitter that follows it. SetCell only stores the target cell;
 * Update moves the mesh from its current position toward that cell's point each frame and turns
 * the smoke on while the piece is still more than 1 unit from it in the board plane. When the mesh
 * cannot be made, no smoke is made either and Update does nothing. Release deletes both engine
 * objects and clears the handles, so a second Release, and any later Update, does nothing.
 */
#include "chess/ChessPiece.h"

#include <string>

#include "chess/Defs.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

constexpr float PieceHeight = 5.2f;
constexpr float SmokeHeight = 1.0f;
constexpr float GlideTime = 0.5f;
constexpr float Pi = 3.1415927f;

struct TPieceMesh {
  char Letter;
  const char* Name;
  const char* File;
};

// The bishop's instance name is spelled so.
constexpr TPieceMesh PieceMeshes[] = {
    {'B', "Boshop", "Meshes\\Pieces\\Bishop.mesh"}, {'K', "King", "Meshes\\Pieces\\King.mesh"},
    {'N', "Knight", "Meshes\\Pieces\\Knight.mesh"}, {'P', "Pawn", "Meshes\\Pieces\\Pawn.mesh"},
    {'Q', "Queen", "Meshes\\Pieces\\Queen.mesh"},   {'R', "Rook", "Meshes\\Pieces\\Rook.mesh"},
};

bool IsUpper(char Letter) { return Letter >= 'A' && Letter <= 'Z'; }

const TPieceMesh* PieceMeshOf(char Letter) {
  for (const TPieceMesh& Mesh : PieceMeshes)
    if (Mesh.Letter == UpCase(Letter)) return &Mesh;
  return nullptr;
}

TZelvo3D_Vector Same(float V) { return {V, V, V}; }

}  // namespace

TChessPiece::TChessPiece(int32_t X, int32_t Y, char ALetter) : FCellX(X), FCellY(Y), FLetter(ALetter) {
  CreateMesh();
  if (!FPieceMesh) return;
  const TZelvo3D_Vector P = CellPoint();
  Zelvo3DMeshSetPosition(FPieceMesh, P.x, P.y, P.z);
  // A quarter turn, π/2 radians, about the third axis.
  Zelvo3DMeshSetRotation(FPieceMesh, 0, 0, 1.5707964f);
  CreateSmoke();
}

void TChessPiece::CreateMesh() {
  const TPieceMesh* Mesh = PieceMeshOf(FLetter);
  if (!Mesh) return;
  const char* Texture = IsUpper(FLetter) ? "Textures\\PieceWhite.jpg" : "Textures\\PieceBlack.jpg";
  // The one engine failure the game guards: a broken mesh file must not end the game.
  try {
    FPieceMesh = Zelvo3DMeshCreate(TShortText(Mesh->Name), TShortText(Mesh->File), TShortText(Texture));
  } catch (...) {
    Zelvo3DShowLog();
    Zelvo3DLog(TShortText(std::string("Error@ ") + FLetter));
  }
}

void TChessPiece::CreateSmoke() {
  FSmokeEmitter = Zelvo3DEmitterCreate(TShortText("Smokez0r"));
  Zelvo3DEmitterSetEmitterData(FSmokeEmitter, 30, 3, TShortText("Textures\\Smoke.jpg"), 0.08f, 0.5f, 2.0f);
  Zelvo3DEmitterSetMovement(FSmokeEmitter, SmokeMovement());
}

TZelvo3D_EmitterMovement TChessPiece::SmokeMovement() {
  TZelvo3D_EmitterMovement M;
  M.Offset = {2, 0, 2};
  M.MinScale = Same(4);
  M.MaxScale = Same(5);
  M.MinRotation = Same(-Pi);
  M.MaxRotation = Same(Pi);
  M.MinVelocity = Same(-1);
  M.MaxVelocity = Same(1);
  M.MinRotVelocity = Same(-1);
  M.MaxRotVelocity = Same(1);
  M.MinScaleVelocity = Same(12);
  M.MaxScaleVelocity = Same(16);
  M.BeginColor = Same(256);
  M.EndColor = Same(0);
  M.Gravity = {0, 2, 0};
  return M;
}

TZelvo3D_Vector TChessPiece::CellPoint() const {
  // Cells are 10 units apart: cell (3, 5) gives the point (30, 5.2, 50).
  return {static_cast<float>(FCellX * 10), PieceHeight, static_cast<float>(FCellY * 10)};
}

void TChessPiece::Update(float DeltaTime) {
  if (!FPieceMesh) return;
  TZelvo3D_Vector P;
  Zelvo3DMeshGetPosition(FPieceMesh, &P.x, &P.y, &P.z);
  const TZelvo3D_Vector Target = CellPoint();
  // Moves P toward Target, using the glide time and the frame's time step.
  GlideToward(P, Target, GlideTime, DeltaTime);
  Zelvo3DMeshSetPosition(FPieceMesh, P.x, P.y, P.z);
  if (!FSmokeEmitter) return;
  Zelvo3DEmitterSetPosition(FSmokeEmitter, P.x, SmokeHeight, P.z);
  // Compares only x and z, so the smoke runs while the piece travels and stops once it is within 1
  // unit of its cell.
  Zelvo3DEmitterSetEnabled(FSmokeEmitter, PlanarDistance(P.x, P.z, Target.x, Target.z) > 1.0f);
}

void TChessPiece::SetCell(int32_t X, int32_t Y) {
  FCellX = X;
  FCellY = Y;
}

void TChessPiece::Release() {
  // Cleared, so that a second call cannot hit an engine object that took the same address.
  if (FPieceMesh) Zelvo3DMeshDelete(FPieceMesh);
  FPieceMesh = nullptr;
  if (FSmokeEmitter) Zelvo3DEmitterDelete(FSmokeEmitter);
  FSmokeEmitter = nullptr;
}

bool TChessPiece::IsBlack() const {
  switch (FLetter) {
    // Only the six upper-case letters count as white; every other letter, lower-case or unknown,
    // counts as black.
    case 'B': case 'K': case 'N': case 'P': case 'Q': case 'R': return false;
    default: return true;
  }
}

}  // namespace zelvo
