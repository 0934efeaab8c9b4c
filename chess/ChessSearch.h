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
  bool OrderEvasions(int& Legal);
  // Called for each i of this ply in turn, from its first move on.
  void PickMove(int i);
  void SavePv(TChessMove Move);

  const std::atomic<bool>& FStop;
  bool FFollow = false;
  // For each index j of a ply's moves not yet picked, the first of the best-scored moves from j on;
  // and per ply, where the last pick's swap put the move that stood in its place (-1 for none, or
  // kNoTable while the table is not built), mended only when another pick follows.
  static constexpr int kShortRest = 8;
  static constexpr int16_t kNoTable = -2;
  int16_t FBestFrom[kMoveListSize] = {};
  int16_t FSwapped[kMaxPly] = {};
};

[[gnu::always_inline]] inline void TChessSearch::PickMove(int i) {
  const int Last = End[Ply];
  const TChessMoveEntry* const M = Moves;
  int16_t* const Best = FBestFrom;
  // The first pick and a short rest are simply scanned: most lists end at their first move, and a
  // rest only ever shrinks. The table serves the picks in between. The first of equal scores wins:
  // ties are decided by generation order.
  const bool FirstPick = i == First[Ply];
  if (FirstPick || Last - i <= kShortRest) {
    int b = i, Top = M[i].Score;
    for (int j = i + 1; j < Last; ++j)
      if (M[j].Score > Top) Top = M[b = j].Score;
    std::swap(Moves[i], Moves[b]);
    FSwapped[Ply] = kNoTable;
    return;
  }
  // Walks down from From, where the entries after it hold, filling in the first best from each index.
  auto Fill = [M, Best](int From, int To, int b) {
    int Top = M[b].Score;
    for (int j = From; j >= To; --j) {
      if (M[j].Score >= Top) Top = M[b = j].Score;
      Best[j] = static_cast<int16_t>(b);
    }
  };
  if (const int s = FSwapped[Ply]; s == kNoTable) {
    Fill(Last - 1, i, Last - 1);
  } else if (s >= 0) {
    // The last pick was the first best from its index on, so every entry from here up to where it
    // stood named it: they are all filled in again, against what lies beyond.
    Fill(s, i, s + 1 < Last ? Best[s + 1] : s);
  }
  const int b = Best[i];
  std::swap(Moves[i], Moves[b]);
  FSwapped[Ply] = static_cast<int16_t>(b == i ? -1 : b);
}

}  // namespace zelvo
