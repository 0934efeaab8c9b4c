#pragma once
// The voice of the game: keeps one announcement pending, lets a more important one replace it,
// plays it at the next frame and then keeps less important ones out for two seconds.
#include <cstdint>
#include <string>

#include "platform/os/Classes.h"

namespace zelvo {

class TChessAnnouncer : public TObject {
public:
  // Takes the announcement when APriority is above the one that holds; otherwise it is dropped.
  void Queue(const std::string& Path, int32_t APriority);
  // Plays the pending announcement and runs the hold down.
  void Update(float DeltaTime);

  void WhiteOnMove();
  void BlackOnMove();
  // First blood on the first capture of a game, a hit sound on the later ones.
  void Capture();
  void RandomComment();
  void WhiteCastle();
  void BlackCastle();
  void QueenLost();
  void WhiteInCheck();
  void BlackInCheck();
  void WhiteInMate();
  void BlackInMate();
  // At the start of every game: first blood is to come again.
  void Welcome();

  // -1 when idle, so that anything may come next.
  float Priority = 0;
  // Seconds during which Priority still holds.
  float HoldTime = 0;
  // Played at the next update; empty when none.
  std::string PendingSound;
  bool FirstBloodDone = false;
};

}  // namespace zelvo
