// perft search FEN DEPTH: counts the leaf nodes of the move tree of the search thread's board,
// through its generator with make and take back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ChessFen.h"
#include "chess/ChessMailbox.h"

namespace {

using zelvo::TChessMailbox;

// Counts leaf positions by walking every move the generator lists. A move that MakeMove refuses is
// skipped without TakeBack. At Depth 1 each accepted move counts as one, so the last ply is never
// generated.
uint64_t PerftSearch(TChessMailbox& Board, int Depth) {
  Board.GenerateMoves();
  // Ply is read once because MakeMove moves the board to a deeper ply. Deeper calls write their
  // lists from First[Ply + 1] on, so this ply's range First[Ply]..End[Ply] stays intact through
  // the loop.
  const int Ply = Board.Ply;
  uint64_t Nodes = 0;
  for (int i = Board.First[Ply]; i < Board.End[Ply]; ++i) {
    if (!Board.MakeMove(Board.Moves[i].Move)) continue;
    Nodes += Depth == 1 ? 1 : PerftSearch(Board, Depth - 1);
    Board.TakeBack();
  }
  return Nodes;
}

int Usage() {
  std::fprintf(stderr, "usage: perft search FEN DEPTH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const std::string Mode = argv[1];
  const auto Position = zelvo::ReadFen(argv[2]);
  const int Depth = std::atoi(argv[3]);
  if (!Position) {
    std::fprintf(stderr, "perft: cannot read the position \"%s\"\n", argv[2]);
    return 2;
  }
  // Each level of the recursion adds one ply, so the depth must stay below kMaxPly. A non-numeric
  // DEPTH reads as 0 through atoi and is refused here.
  if (Depth < 1 || Depth >= TChessMailbox::kMaxPly) {
    std::fprintf(stderr, "perft: depth must lie in 1..%d\n", TChessMailbox::kMaxPly - 1);
    return 2;
  }
  // The mode is checked last, so a bad position or depth is reported before a wrong mode.
  if (Mode != "search") return Usage();
  auto Board = std::make_unique<TChessMailbox>();
  Board->SetUp(Position->Squares.c_str(), Position->WhiteToMove, Position->Castle, Position->EnPassant);
  const auto Start = std::chrono::steady_clock::now();
  const uint64_t Nodes = PerftSearch(*Board, Depth);
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  // A run under the clock's resolution prints nps=0 rather than dividing by zero.
  std::printf("nodes=%llu ms=%.0f nps=%.0f\n", static_cast<unsigned long long>(Nodes), Ms,
              Ms > 0 ? Nodes * 1000.0 / Ms : 0.0);
  return 0;
}
