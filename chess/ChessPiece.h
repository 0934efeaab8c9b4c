#pragma once
// One chess piece in the 3D scene: a mesh instance on a board cell that glides to its new cell,
// trailing smoke while it is under way. It knows its cell and board letter, nothing of the rules.
#include <cstdint>

#include "chess/EngineImport.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TChessPiece : public TObject {
public:
  // A piece of the board letter Letter standing on cell (X, Y). A letter that names no piece gets
  // no mesh; a mesh that fails to load is logged and leaves the piece without mesh and smoke.
  TChessPiece(int32_t X, int32_t Y, char ALetter);

  // One frame: glides toward the cell and smokes while more than a unit away from it.
  void Update(float DeltaTime);
  // The piece glides there in the following frames.
  void SetCell(int32_t X, int32_t Y);
  // Deletes the mesh instance and the emitter; the owner frees the piece right after. It calls
  // the engine, so it must come before the engine stops; the destructor does not.
  void Release();
  // Whether the letter is anything but a White piece's.
  bool IsBlack() const;

  int32_t CellX() const { return FCellX; }
  int32_t CellY() const { return FCellY; }
  char Letter() const { return FLetter; }
  // Nil when none was made.
  TZelvo3DHandle PieceMesh() const { return FPieceMesh; }
  // Nil when the piece has no mesh.
  TZelvo3DHandle SmokeEmitter() const { return FSmokeEmitter; }

private:
  static TZelvo3D_EmitterMovement SmokeMovement();
  void CreateMesh();
  void CreateSmoke();
  TZelvo3D_Vector CellPoint() const;

  TZelvo3DHandle FPieceMesh = nullptr;
  TZelvo3DHandle FSmokeEmitter = nullptr;
  int32_t FCellX;
  int32_t FCellY;
  char FLetter;
};

}  // namespace zelvo
