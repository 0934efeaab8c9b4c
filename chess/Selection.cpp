/*
 * Keeps the keyboard cursor and the selected cell of a game, shown in the scene on board cells 10
 * units apart (cell X, Y at x = 10X, z = 10Y). Build makes the engine objects after a map load,
 * and Reset drops the handles before the scene clear. Select turns the select key into a result
 * from the board's position, which it reaches through MainForm. Update glides the cursor mesh each
 * frame.
 */
#include "chess/Selection.h"

#include <algorithm>
#include <string>

#include "chess/Defs.h"
#include "chess/Main.h"

namespace zelvo {

namespace {

constexpr float QuarterTurn = -1.5707964f;
constexpr float GlideTime = 0.1f;

void PlaySound(const char* File) { Zelvo3DSoundPlay(TShortText(File), 0); }

TZelvo3DHandle CreateCursorMesh(const char* Name, const char* Texture) {
  TZelvo3DHandle Mesh = Zelvo3DMeshCreate(TShortText(Name), TShortText("Meshes\\Selection.mesh"), TShortText(Texture));
  Zelvo3DMeshSetRotation(Mesh, 0, QuarterTurn, 0);
  return Mesh;
}

}  // namespace

void TSelectSquare::Build() {
  CursorMesh = CreateCursorMesh("Selection", "Textures\\Misc\\Green.ztx");
  HighlightMesh = CreateCursorMesh("Selection2", "Textures\\Misc\\Blue.ztx");
  Zelvo3DMeshSetVisible(HighlightMesh, 0);
  // The two lights are placed by Update on diagonally opposite corners of the cursor cell, 4 units
  // above it.
  for (int I = 0; I < 2; ++I) {
    CursorLights[I] = Zelvo3DLightCreate(TShortText("LightGreen" + std::to_string(I)));
    Zelvo3DLightSetColor(CursorLights[I], 0, 255, 0);
    Zelvo3DLightSetData(CursorLights[I], 20.0f, 0.4f, 0.5f, 0.9f);
  }
}

void TSelectSquare::Reset() {
  CursorMesh = nullptr;
  HighlightMesh = nullptr;
  CursorLights[0] = CursorLights[1] = nullptr;
}

void TSelectSquare::SetCursor(int32_t X, int32_t Y) {
  CursorX = std::clamp(X, 0, 7);
  CursorY = std::clamp(Y, 0, 7);
}

void TSelectSquare::Deselect() {
  SelectedX = -1;
  SelectedY = -1;
  // Without a game there is no highlight to hide.
  if (HighlightMesh) Zelvo3DMeshSetVisible(HighlightMesh, 0);
}

int32_t TSelectSquare::ColourAt(int32_t X, int32_t Y) const {
  switch (MainForm->ChessBoard->Squares[Ord(CellToSquare(X, Y))]) {
    case 'B': case 'K': case 'N': case 'P': case 'Q': case 'R': return 2;
    case 'b': case 'k': case 'n': case 'p': case 'q': case 'r': return 1;
    default: return 0;
  }
}

uint8_t TSelectSquare::Select() {
  TChessBrd& Board = *MainForm->ChessBoard;
  uint8_t Shown = 0;
  Zelvo3DMeshGetVisible(HighlightMesh, &Shown);
  // SelectedX and SelectedY start at 0, so the visible highlight, not the coordinates alone, tells
  // whether a cell is selected. Pressing select again on that cell undoes the selection.
  if (Shown && SelectedX == CursorX && SelectedY == CursorY) {
    Deselect();
    PlaySound("Sounds\\Deselect.wav");
    return srDeselected;
  }
  // Another piece of the side to move takes the selection over. Any other cell counts only as the
  // target of a legal move from the selected cell.
  const bool Own = ColourAt(CursorX, CursorY) == SideColour(Board.WhiteToMove());
  uint8_t Result = srRefused;
  if (Own)
    Result = srSelected;
  else if (Shown && Board.IsLegalMove(CellToSquare(SelectedX, SelectedY), CellToSquare(CursorX, CursorY)))
    Result = srMoveChosen;
  // srMoveChosen plays no sound here; the caller plays the move.
  if (Result == srRefused) PlaySound("Sounds\\Error.wav");
  if (Result == srSelected) {
    Zelvo3DMeshSetVisible(HighlightMesh, 1);
    Zelvo3DMeshSetPosition(HighlightMesh, static_cast<float>(CursorX * 10), 0, static_cast<float>(CursorY * 10));
    SelectedX = CursorX;
    SelectedY = CursorY;
    PlaySound("Sounds\\Select.wav");
  }
  return Result;
}

void TSelectSquare::Update(float DeltaTime) {
  // Nothing is drawn before Build or after Reset.
  if (!CursorMesh) return;
  TZelvo3D_Vector P{};
  Zelvo3DMeshGetPosition(CursorMesh, &P.x, &P.y, &P.z);
  // For cell (3, 5) the target is (30, 0, 50). The position is read back from the mesh each frame,
  // so a glide goes on from wherever the mesh stands.
  GlideToward(P, {static_cast<float>(CursorX * 10), 0, static_cast<float>(CursorY * 10)}, GlideTime, DeltaTime);
  Zelvo3DMeshSetPosition(CursorMesh, P.x, P.y, P.z);
  for (int I = 0; I < 2; ++I)
    if (CursorLights[I])
      Zelvo3DLightSetPosition(CursorLights[I], P.x + 10.0f * I - 5, P.y + 4, P.z + 10.0f * I - 5);
}

}  // namespace zelvo
