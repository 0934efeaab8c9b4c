#include "chess/ChessSearch.h"

#include <algorithm>
#include <cstring>

namespace zelvo {

namespace {
// Nodes at this ply are leaves: the per-ply tables end one row further.
constexpr int kLastPly = TChessMailbox::kMaxPly - 1;
constexpr int kPvBonus = 10000000;
}  // namespace

TChessMove TChessSearch::Think(int Depth) {
  Depth = std::clamp(Depth, 1, kLastPly - 1);
  Fifty = 0;
  Ply = 0;
  First[0] = 0;
  Nodes = 0;
  Score = 0;
  InitEvalTables();
  std::memset(History, 0, sizeof(History));
  // A line left by an earlier search would be followed in a position it does not belong to.
  std::memset(Pv, 0, sizeof(Pv));
  std::memset(PvLength, 0, sizeof(PvLength));
  FFollow = true;
  for (int d = 1; d <= Depth; ++d) {
    if (Stopped()) break;
    FFollow = true;
    const int x = Search(-kMate, kMate, d);
    if (!Stopped()) Score = x;
  }
  return Pv[0][0];
}

void TChessSearch::SavePv(TChessMove Move) {
  TChessMove* Row = Pv[Ply];
  const TChessMove* Next = Pv[Ply + 1];
  Row[Ply] = Move;
  const int Length = PvLength[Ply + 1];
  for (int j = Ply + 1; j < Length; ++j) Row[j] = Next[j];
  PvLength[Ply] = Length;
}

int TChessSearch::Search(int Alpha, int Beta, int Depth) {
  ++Nodes;
  if (Stopped()) return 0;
  if (Depth == 0) return Quiesce(Alpha, Beta);
  PvLength[Ply] = Ply;
  if (Ply >= kLastPly) return Evaluate();
  const bool Checked = SideInCheck();
  // The extension stops where the extended line would run past the tables.
  if (Checked && Ply + Depth < kLastPly) ++Depth;
  // Legal replies to a check still to come, when known.
  int Legal = -1;
  if (!Checked || !OrderEvasions(Legal)) GenerateMoves();
  if (FFollow) SortPV();
  bool Found = false;
  for (int i = First[Ply]; i < End[Ply] && !Stopped(); ++i) {
    PickMove(i);
    const TChessMove Move = Moves[i].Move;
    if (!MakeMove(Move)) continue;
    Found = true;
    const int x = -Search(-Beta, -Alpha, Depth - 1);
    TakeBack();
    if (x > Alpha) {
      History[Move.From][Move.To] += Depth;
      if (x >= Beta) return Beta;
      Alpha = x;
      SavePv(Move);
    }
    if (--Legal == 0) break;
  }
  if (!Found) return Checked ? Ply - kMate : 0;
  if (Fifty > 100) return 0;
  return Alpha;
}

int TChessSearch::Quiesce(int Alpha, int Beta) {
  ++Nodes;
  PvLength[Ply] = Ply;
  if (Ply >= kLastPly) return Evaluate();
  const bool Checked = SideInCheck();
  // Legal replies to a check still to come, when known: once they are all searched, the rest of
  // the list is refused moves.
  int Legal = -1;
  if (Checked) {
    if (!OrderEvasions(Legal)) GenerateMoves();
  } else {
    const int x = Evaluate();
    if (x >= Beta) return Beta;
    if (x > Alpha) Alpha = x;
    GenerateCaptures();
  }
  if (FFollow) SortPV();
  bool Found = false;
  for (int i = First[Ply]; i < End[Ply]; ++i) {
    PickMove(i);
    const TChessMove Move = Moves[i].Move;
    if (!MakeMove(Move)) continue;
    Found = true;
    const int x = -Quiesce(-Beta, -Alpha);
    TakeBack();
    if (x > Alpha) {
      if (x >= Beta) return Beta;
      Alpha = x;
      SavePv(Move);
    }
    if (--Legal == 0) break;
  }
  if (!Found && Checked) return Ply - kMate;
  return Alpha;
}

// PickMove takes moves of higher scores first, and of equal scores in an order that the refused
// moves' swaps decide. So when no two legal replies to a check share a score, the legal ones alone,
// best first, are taken in the order the whole list would give them; else the whole list is needed.
// Legal is how many legal replies there are, when that is known, else -1.
bool TChessSearch::OrderEvasions(int& Legal) {
  Legal = -1;
  if (FFollow || !GenerateEvasions()) return false;
  Legal = End[Ply] - First[Ply];
  TChessMoveEntry* const M = Moves;
  for (int i = First[Ply] + 1; i < End[Ply]; ++i) {
    const TChessMoveEntry Entry = M[i];
    int j = i;
    for (; j > First[Ply] && M[j - 1].Score < Entry.Score; --j) M[j] = M[j - 1];
    if (j > First[Ply] && M[j - 1].Score == Entry.Score) return false;
    M[j] = Entry;
  }
  return true;
}

void TChessSearch::SortPV() {
  FFollow = false;
  const TChessMove Line = Pv[0][Ply];
  for (int i = First[Ply]; i < End[Ply]; ++i) {
    if (Moves[i].Move.From == Line.From && Moves[i].Move.To == Line.To) {
      FFollow = true;
      Moves[i].Score += kPvBonus;
      return;
    }
  }
}

}  // namespace zelvo
