#pragma once
// The computer's search: iterative deepening of an alpha-beta search with a check extension, a
// capture search at the leaves, principal-variation ordering and a history heuristic.
#include <atomic>
#include <cstdint>
#include <utility>

#include "chess/ChessEval.h"

namespace zelvo {

class TChessSearch : public TChessEval {
public:
  static constexpr int kMate = 10000;

  // Stop is polled at every node; it may be written from another thread.
  explicit TChessSearch(const std::atomic<bool>& Stop) : FStop(Stop) {}

  // Searches the position set up by SetUp to Depth plies and returns the first move of the
  // principal variation of the last completed iteration (all zero when there is none).
  TChessMove Think(int Depth);

  int Search(int Alpha, int Beta, int Depth);
  int Quiesce(int Alpha, int Beta);

  // Entries into Search and Quiesce since the last Think began.
  uint64_t Nodes = 0;
  // What the last completed iteration of Think found the root worth.
  int32_t Score = 0;
  // Triangular table: row p holds the best line from ply p, from index p up to PvLength[p].
  TChessMove Pv[kMaxPly][kMaxPly] = {};
  int32_t PvLength[kMaxPly] = {};

private:
  bool Stopped() const { return FStop.load(std::memory_order_relaxed); }
  void SortPV();
  // Called for each i of this ply in turn, from its first move on.
  void PickMove(int i);
  void SavePv(TChessMove Move);

  const std::atomic<bool>& FStop;
  bool FFollow = false;
  // For each index j of a ply's moves not yet picked, the first of the best-scored moves from j on;
  // and per ply, where the last pick's swap put the move that stood in its place (-1 for none),
  // mended only when another pick follows.
  static constexpr int kShortRest = 8;
  int16_t FBestFrom[kMoveListSize] = {};
  int16_t FSwapped[kMaxPly] = {};
};

[[gnu::always_inline]] inline void TChessSearch::PickMove(int i) {
  const int Last = End[Ply];
  const TChessMoveEntry* const M = Moves;
  int16_t* const Best = FBestFrom;
  // The first of equal scores wins: ties are decided by generation order.
  auto FirstBest = [M](int j, int Later) { return M[j].Score >= M[Later].Score ? j : Later; };
  // A short rest is simply scanned; the table serves the long lists and, their rest only ever
  // shrinking, is no longer needed once it is short.
  if (Last - i <= kShortRest) {
    int b = i;
    for (int j = i + 1; j < Last; ++j)
      if (M[j].Score > M[b].Score) b = j;
    std::swap(Moves[i], Moves[b]);
    return;
  }
  if (i == First[Ply]) {
    int b = Last - 1;
    for (int j = Last - 1; j >= i; --j) Best[j] = static_cast<int16_t>(b = FirstBest(j, b));
  } else if (const int s = FSwapped[Ply]; s >= 0) {
    // Only the move at s is new, so only the entries up to s that named s, or one that changes, can
    // change; once one stands and names another move, so do all before it.
    Best[s] = static_cast<int16_t>(s + 1 < Last ? FirstBest(s, Best[s + 1]) : s);
    for (int j = s - 1; j >= i; --j) {
      const int Old = Best[j];
      const int New = FirstBest(j, Best[j + 1]);
      if (New == Old && Old != s) break;
      Best[j] = static_cast<int16_t>(New);
    }
  }
  const int b = Best[i];
  std::swap(Moves[i], Moves[b]);
  FSwapped[Ply] = static_cast<int16_t>(b == i ? -1 : b);
}

}  // namespace zelvo
