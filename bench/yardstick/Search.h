// The computer opponent's search as it stood before its work per node was cut, kept unchanged as
// the yardstick of bench/search_speed: same tree, same answers, its own namespace.
#pragma once
// The computer's search: iterative deepening of an alpha-beta search with a check extension, a
// capture search at the leaves, principal-variation ordering and a history heuristic.
#include <atomic>
#include <cstdint>

#include "bench/yardstick/Eval.h"

namespace zelvo::yardstick {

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
  void PickMove(int i);
  void SavePv(TChessMove Move);

  const std::atomic<bool>& FStop;
  bool FFollow = false;
};

}  // namespace zelvo::yardstick
