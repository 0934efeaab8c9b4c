#include "chess/ChessThread.h"

namespace zelvo {

TChessThread::TChessThread()
    : FSearch(std::make_unique<TChessSearch>(StopFlag)),
      FSyncMove([this] { SyncMove(); }),
      FSyncPause([this] { SyncPause(); }) {}

TChessThread::~TChessThread() {
  // The body runs on this object: it must end before any member goes.
  StopFlag = true;
  Terminate();
  Resume();
  WaitFor();
}

bool TChessThread::ComputerToMove() const {
  const bool White = *WhiteToMove;
  return (*ComputerPlaysWhite && White) || (*ComputerPlaysBlack && !White);
}

void TChessThread::Execute() {
  while (!Terminated()) {
    if (ComputerToMove()) {
      SetPriority(ThinkingPriority->load());
      ThinkingFlag = true;
      Think();
      if (!StopFlag) {
        ThinkingFlag = false;
        Synchronize(FSyncMove);
      }
    }
    // The board's pause suspends this thread here and, unless it was stopped, releases it at once.
    Synchronize(FSyncPause);
  }
}

void TChessThread::Think() {
  FSearch->SetUp(Squares + 1, *WhiteToMove, CastlingAllowed->load(), Ord(*EnPassant));
  FBest = FSearch->Think(SearchDepth->load());
}

void TChessThread::SyncMove() {
  // A board being destroyed takes no more moves.
  if (Terminated() || !MoveCallback) return;
  MoveCallback(ToSquare(FBest.From + 1), ToSquare(FBest.To + 1));
}

void TChessThread::SyncPause() {
  if (PauseCallback) PauseCallback();
}

}  // namespace zelvo
