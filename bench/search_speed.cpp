// search_speed [-r ROUNDS] [DEPTH ...]: the computer opponent's search beside its yardstick (the
// search before its work per node was cut) on four middle games, default depths 7 and 8, one round.
// Prints each time, the node counts, moves and scores, which must agree, and the yardstick's time
// over the search's. The ratio is taken on the thread's processor time, which a busy machine
// disturbs less than the clock; with more rounds the two take turns and each keeps its least.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "chess/tools/Fen.h"
#include "bench/yardstick/Search.h"
#include "chess/ChessSearch.h"

namespace {

const char* const kPositions[] = {
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 b - - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
};

double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return T.tv_sec * 1e3 + T.tv_nsec / 1e6;
}

struct TRun {
  double Ms = 0, CpuMs = 0;
  unsigned long long Nodes = 0;
  int From = 0, To = 0, Score = 0;
};

template <class TSearch>
TRun Run(const zelvo::tools::FenPosition& P, int Depth) {
  std::atomic<bool> Stop{false};
  auto S = std::make_unique<TSearch>(Stop);
  S->SetUp(P.Placement.c_str(), P.WhiteToMove, P.Castling, P.EnPassant);
  const auto Start = std::chrono::steady_clock::now();
  const double CpuStart = CpuMs();
  const auto Best = S->Think(Depth);
  TRun R;
  R.CpuMs = CpuMs() - CpuStart;
  R.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  R.Nodes = S->Nodes;
  R.From = Best.From;
  R.To = Best.To;
  R.Score = S->Score;
  return R;
}

std::string Move(const TRun& R) {
  auto Name = [](int q) { return std::string{static_cast<char>('a' + q % 8), static_cast<char>('8' - q / 8)}; };
  return Name(R.From) + Name(R.To);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> Depths;
  int Rounds = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "-r" && i + 1 < argc) {
      Rounds = std::max(1, std::atoi(argv[++i]));
      continue;
    }
    Depths.push_back(std::atoi(argv[i]));
  }
  if (Depths.empty()) Depths = {7, 8};
  for (int Depth : Depths)
    if (Depth < 1 || Depth > 10) {
      std::fprintf(stderr, "search_speed: depth must lie in 1..10\n");
      return 2;
    }
  bool Same = true;
  double Worst = 0;
  for (int Depth : Depths)
    for (const char* Fen : kPositions) {
      const auto P = zelvo::tools::ParseFen(Fen);
      TRun Old = Run<zelvo::yardstick::TChessSearch>(*P, Depth);
      TRun New = Run<zelvo::TChessSearch>(*P, Depth);
      for (int r = 1; r < Rounds; ++r) {
        const TRun O = Run<zelvo::yardstick::TChessSearch>(*P, Depth);
        const TRun N = Run<zelvo::TChessSearch>(*P, Depth);
        if (O.CpuMs < Old.CpuMs) Old = O;
        if (N.CpuMs < New.CpuMs) New = N;
      }
      const bool Equal = Old.Nodes == New.Nodes && Old.From == New.From && Old.To == New.To && Old.Score == New.Score;
      Same = Same && Equal;
      const double Ratio = New.CpuMs > 0 ? Old.CpuMs / New.CpuMs : 0;
      Worst = Worst == 0 || Ratio < Worst ? Ratio : Worst;
      std::printf("%s depth %d\n  yardstick cpu_ms=%.0f ms=%.0f nodes=%llu best=%s score=%d\n"
                  "  search    cpu_ms=%.0f ms=%.0f nodes=%llu best=%s score=%d\n  ratio=%.2f %s\n",
                  Fen, Depth, Old.CpuMs, Old.Ms, Old.Nodes, Move(Old).c_str(), Old.Score, New.CpuMs, New.Ms,
                  New.Nodes, Move(New).c_str(), New.Score, Ratio, Equal ? "same" : "DIFFERENT");
      std::fflush(stdout);
    }
  std::printf("lowest ratio %.2f, %s\n", Worst, Same ? "every search the same" : "SEARCHES DIFFER");
  return Same ? 0 : 1;
}
