#pragma once
// The keyboard cursor of a game: a green mesh gliding over the board cells between two green
// lights, and a blue highlight on the selected square. It decides what the select key means and
// plays the matching sound; the board is reached through MainForm.
#include <cstdint>

#include "chess/EngineImport.h"
#include "platform/os/Classes.h"

namespace zelvo {

// What Select made of the key.
enum : uint8_t { srSelected = 0, srMoveChosen = 1, srDeselected = 2, srRefused = 3 };

class TSelectSquare : public TObject {
public:
  // The cursor, the highlight (hidden) and the two lights, after the map is loaded.
  void Build();
  // Forgets the engine objects without deleting them: the scene clear that follows removes them.
  void Reset();
  // Each coordinate clamped to 0..7.
  void SetCursor(int32_t X, int32_t Y);
  void Deselect();
  // srSelected, srMoveChosen (the game plays the move from the selected cell to the cursor),
  // srDeselected or srRefused.
  uint8_t Select();
  // Glides the cursor and its lights toward the cursor cell; nothing while no game runs.
  void Update(float DeltaTime);
  // 2 for a White piece on the cell, 1 for a Black one, 0 for none.
  int32_t ColourAt(int32_t X, int32_t Y) const;
  static int32_t SideColour(bool WhiteToMove) { return WhiteToMove ? 2 : 1; }

  TZelvo3DHandle CursorLights[2] = {nullptr, nullptr};
  TZelvo3DHandle CursorMesh = nullptr;
  TZelvo3DHandle HighlightMesh = nullptr;
  // Kept from one game to the next.
  int32_t CursorX = 0;
  int32_t CursorY = 0;
  // -1, -1 after a deselection.
  int32_t SelectedX = 0;
  int32_t SelectedY = 0;
};

}  // namespace zelvo
