/*
 * Turns game events into sound files and passes them through one priority gate. Each event calls
 * Queue with a fixed rank, from 1 for the side to move up to 9 for mate and the welcome. Queue
 * keeps a path only when its rank beats the one that holds. Update, called with the frame time,
 * plays the pending path and counts the two-second hold down, after which Priority becomes -1 and
 * any rank gets in. Capture and Welcome share FirstBloodDone.
 */
#include "chess/ChessAnnouncer.h"

#include "chess/EngineImport.h"
#include "chess/Main.h"

namespace zelvo {

namespace {

const std::string Folder = "Sounds\\Announcer\\";

// Numbered("Hit", 3) gives "Hit3.wav".
std::string Numbered(const char* Name, int32_t Number) { return Name + std::to_string(Number) + ".wav"; }

}  // namespace

void TChessAnnouncer::Queue(const std::string& Path, int32_t APriority) {
  // An equal rank is dropped: a second capture during the hold, both rank 2, does not replace the
  // first.
  if (static_cast<float>(APriority) <= Priority) return;
  Priority = static_cast<float>(APriority);
  PendingSound = Path;
  // Every accepted sound restarts the hold.
  HoldTime = 2.0f;
}

void TChessAnnouncer::Update(float DeltaTime) {
  if (!PendingSound.empty()) {
    Zelvo3DSoundPlay(TShortText(PendingSound), 0);
    PendingSound.clear();
  }
  // Priority drops only at the first update after HoldTime reaches zero or below.
  if (HoldTime > 0)
    HoldTime -= DeltaTime;
  else
    Priority = -1;
}

void TChessAnnouncer::WhiteOnMove() { Queue(Folder + "WhiteOnMove.wav", 1); }
void TChessAnnouncer::BlackOnMove() { Queue(Folder + "BlackOnMove.wav", 1); }

void TChessAnnouncer::Capture() {
  if (!FirstBloodDone) {
    Queue(Folder + "FirstBlood.wav", 2);
    FirstBloodDone = true;
  } else {
    Queue(Folder + Numbered("Hit", Random(5) + 1), 2);
  }
}

void TChessAnnouncer::RandomComment() {
  const int32_t Draw = Random(13);
  // Draws under 10 pick a Move file, the rest a Monkey file: Draw 10 gives "Monkey1.wav".
  Queue(Folder + (Draw < 10 ? Numbered("Move", Draw + 1) : Numbered("Monkey", Draw - 9)), 2);
}

void TChessAnnouncer::WhiteCastle() { Queue(Folder + "WhiteCastle.wav", 3); }
void TChessAnnouncer::BlackCastle() { Queue(Folder + "BlackCastle.wav", 3); }
void TChessAnnouncer::QueenLost() { Queue(Folder + "QueenLost.wav", 7); }
void TChessAnnouncer::WhiteInCheck() { Queue(Folder + "WhiteInCheck.wav", 8); }
void TChessAnnouncer::BlackInCheck() { Queue(Folder + "BlackInCheck.wav", 8); }
void TChessAnnouncer::WhiteInMate() { Queue(Folder + "WhiteInMate.wav", 9); }
void TChessAnnouncer::BlackInMate() { Queue(Folder + "BlackInMate.wav", 9); }

void TChessAnnouncer::Welcome() {
  // The flag is cleared first, so the next game's first capture announces first blood again.
  FirstBloodDone = false;
  Queue(Folder + Numbered("Welcome", Random(2) + 1), 9);
}

}  // namespace zelvo
