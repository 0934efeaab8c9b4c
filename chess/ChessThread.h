#pragma once
// The computer opponent: a worker thread that searches whenever the computer plays the side to
// move and hands its move to the board on the main thread.
#include <atomic>
#include <functional>
#include <memory>

#include "chess/ChessBrd.h"
#include "chess/ChessSearch.h"
#include "platform/os/Thread.h"

namespace zelvo {

class TChessThread : public TThread {
public:
  // Prepares the search's tables; the thread starts suspended.
  TChessThread();
  ~TChessThread() override;

  // The board's fields, read through these addresses. The position, the side to move and the
  // computer's sides change only while this thread is suspended or waits in a synchronized call;
  // the other three are written at any time.
  const bool* WhiteToMove = nullptr;
  const bool* ComputerPlaysWhite = nullptr;
  const bool* ComputerPlaysBlack = nullptr;
  const char* Squares = nullptr;  // the board's 66 characters
  const Square* EnPassant = nullptr;
  const std::atomic<CastleSet>* CastlingAllowed = nullptr;
  const std::atomic<int>* SearchDepth = nullptr;
  const std::atomic<TThreadPriority>* ThinkingPriority = nullptr;
  // The board's DoMove and ThreadPaused, run on the main thread.
  std::function<bool(Square, Square)> MoveCallback;
  std::function<void()> PauseCallback;

  // Set by the board to end a search; polled at every node.
  std::atomic<bool> StopFlag{false};
  // True while a search runs.
  std::atomic<bool> ThinkingFlag{false};

protected:
  void Execute() override;

private:
  bool ComputerToMove() const;
  void Think();
  void SyncMove();
  void SyncPause();

  std::unique_ptr<TChessSearch> FSearch;
  TChessMove FBest;
  TThreadMethod FSyncMove;
  TThreadMethod FSyncPause;
};

}  // namespace zelvo
