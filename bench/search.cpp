// search FEN DEPTH: one search of the computer opponent, as its thread runs it.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "chess/tools/Fen.h"
#include "chess/ChessSearch.h"

namespace {

// Coordinate notation of a square of the search board (a8 = 0).
std::string SquareName(int Square) {
  // Square 12 gives 'a' + 4 and '8' - 1, which is "e7"; square 63 gives "h1".
  if (Square < 0 || Square > 63) return "--";
  return {static_cast<char>('a' + Square % 8), static_cast<char>('8' - Square / 8)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: search FEN DEPTH\n");
    return 2;
  }
  const auto Position = zelvo::tools::ParseFen(argv[1]);
  const int Depth = std::atoi(argv[2]);
  if (!Position) {
    std::fprintf(stderr, "search: cannot read the FEN \"%s\"\n", argv[1]);
    return 2;
  }
  // Depths outside 1..8 are refused before any board is built; atoi turns a non-numeric DEPTH into
  // 0, which is refused too.
  if (Depth < 1 || Depth > 8) {
    std::fprintf(stderr, "search: depth must lie in 1..8\n");
    return 2;
  }
  // Nothing here ever sets Stop, so the search runs to the full depth.
  std::atomic<bool> Stop{false};
  auto Search = std::make_unique<zelvo::TChessSearch>(Stop);
  Search->SetUp(Position->Placement.c_str(), Position->WhiteToMove, Position->Castling, Position->EnPassant);
  const auto Start = std::chrono::steady_clock::now();
  const zelvo::TChessMove Best = Search->Think(Depth);
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  // Nodes and Score are read from the search after Think returns.
  std::printf("nodes=%llu ms=%.0f nps=%.0f best=%s%s score=%d\n", static_cast<unsigned long long>(Search->Nodes), Ms,
              Ms > 0 ? Search->Nodes * 1000.0 / Ms : 0.0, SquareName(Best.From).c_str(),
              SquareName(Best.To).c_str(), Search->Score);
  return 0;
}
