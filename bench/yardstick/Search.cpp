// The computer opponent's search as it stood before its work per node was cut, kept unchanged as
// the yardstick of bench/search_speed: same tree, same answers, its own namespace.
#include "bench/yardstick/Search.h"

#include <algorithm>
#include <cstring>

namespace zelvo::yardstick {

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
  GenerateMoves();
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
  if (Checked) {
    GenerateMoves();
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
  }
  if (!Found && Checked) return Ply - kMate;
  return Alpha;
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

void TChessSearch::PickMove(int i) {
  int Best = i;
  int BestScore = Moves[i].Score;
  // The first of equal scores wins: ties are decided by generation order.
  for (int j = i + 1; j < End[Ply]; ++j) {
    if (Moves[j].Score > BestScore) {
      BestScore = Moves[j].Score;
      Best = j;
    }
  }
  std::swap(Moves[i], Moves[Best]);
}

}  // namespace zelvo::yardstick
