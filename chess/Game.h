#pragma once
// The game object: switches between the menu scene and a game on a chosen map, reads the player's
// keys every frame and keeps the 3D pieces in step with the board, whoever moves. The board's
// events reach it through the main form's handlers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chess/ChessAnnouncer.h"
#include "chess/ChessCamera.h"
#include "chess/ChessEffects.h"
#include "chess/ChessMenu.h"
#include "chess/ChessPiece.h"
#include "chess/Defs.h"
#include "chess/Selection.h"
#include "platform/os/Classes.h"

namespace zelvo {

struct TKeyBinding {
  std::string Action;
  int32_t Code = 0;
  bool operator==(const TKeyBinding&) const = default;
};

// The eight named bindings in the order they are made: "Up", "Down", "Left", "Right" and "Select"
// from section "Keys" of IniFile (the default where a key is missing, also when there is no such
// file), then the fixed "Esc", "SwitchCamera" and "Console". KeyOf turns a virtual-key code into an
// input code. A value that is no code of the input code space keeps the default, and Log is told
// the key and the value.
std::vector<TKeyBinding> ReadKeyBindings(const std::string& IniFile, int32_t (*KeyOf)(int32_t VirtualKey),
                                         const std::function<void(const std::string& Line)>& Log);

// How a game ended; the first end of a game counts.
enum class TGameEnd : uint8_t { None, WhiteWins, BlackWins, Draw };

struct TMoveCells {
  TCell From{-1, -1};
  TCell To{-1, -1};
  bool operator==(const TMoveCells&) const = default;
};

class TChessGame : public TObject {
public:
  // Aims the engine camera, makes the owned objects and the key bindings.
  TChessGame();
  ~TChessGame() override;

  void LoadKeyBindings();
  // One frame: input, effects, cameras, announcer, debug overlay, pieces, cursor, shake decay.
  void Update(float DeltaTime);
  void HandleInput();
  // Clears the scene, starts a new game on the board and builds its scene on MapFile.
  void StartGame(const std::string& MapFile);
  // Clears the scene and builds the menu's: its map, 32 falling pieces and the main menu.
  void ReturnToMenu();
  void LoadMapScene(const std::string& MapFile);
  // Releases every piece and forgets the scene's objects; comes before every scene clear.
  void Reset();
  void AddPiece(int32_t X, int32_t Y, char Letter);
  // The last piece in list order on the cell; nullptr when none.
  TChessPiece* FindPiece(int32_t X, int32_t Y) const;
  // Shows a move of the board once, however many handlers pass it.
  void ShowMove(TCell From, TCell To);
  // Replaces the promoting pawn at once by the piece the board puts there.
  void ShowPromotion(TCell From, TCell To, char Letter);
  // Makes the pieces match the board square by square.
  void SyncPieces();
  void AddFallingPieces();
  void AddFallingPiece(const std::string& MeshFile, const std::string& Texture);
  // Records the end of the game and shows it, unless the game has already ended; the computer
  // plays no side from then on.
  void EndGame(TGameEnd End);

  TMoveCells LastMove;
  std::unique_ptr<TChessCameraList> Cameras;
  // In creation order.
  std::vector<std::unique_ptr<TChessPiece>> Pieces;
  std::unique_ptr<TSelectSquare> SquareCursor;
  std::unique_ptr<TChessEffects> Effects;
  std::unique_ptr<TChessMenu> Menu;
  std::unique_ptr<TChessAnnouncer> Announcer;
  bool InGame = false;
  TGameEnd GameEnd = TGameEnd::None;

private:
  void RemovePiece(TChessPiece* Piece);
  void ReleasePieces();

  // A move was shown: the next update synchronises once more, for what the board changed after
  // its legal-move event (the pawn taken en passant).
  bool FSyncPending = false;
};

}  // namespace zelvo
