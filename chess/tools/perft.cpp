// perft board FEN DEPTH: leaf nodes of the legal move tree through the board component.
// perft search FEN DEPTH: the same through the search thread's generator, with make and take back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "chess/tools/BoardPerft.h"
#include "chess/ChessMailbox.h"

namespace {

// Counts the leaf nodes Depth plies below the current position, so Depth must be at least 1; main
// handles depth 0 itself. A move that MakeMove refuses is skipped without a TakeBack.
uint64_t SearchPerft(zelvo::TChessMailbox& Board, int Depth) {
  Board.GenerateMoves();
  // Ply is read once, before the loop, because the nested calls make moves that change Board.Ply;
  // this level's moves stay between First[Ply] and End[Ply].
  const int Ply = Board.Ply;
  uint64_t Nodes = 0;
  for (int i = Board.First[Ply]; i < Board.End[Ply]; ++i) {
    if (!Board.MakeMove(Board.Moves[i].Move)) continue;
    // At depth 1 each accepted move is a leaf and is counted without generating its replies.
    Nodes += Depth == 1 ? 1 : SearchPerft(Board, Depth - 1);
    Board.TakeBack();
  }
  return Nodes;
}

int Usage() {
  std::fprintf(stderr, "usage: perft board|search FEN DEPTH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const std::string Mode = argv[1];
  const auto Position = zelvo::tools::ParseFen(argv[2]);
  if (!Position) {
    std::fprintf(stderr, "perft: cannot read the FEN \"%s\"\n", argv[2]);
    return 2;
  }
  char* End = nullptr;
  const long Depth = std::strtol(argv[3], &End, 10);
  // Any character after the digits, a negative depth or a depth above 12 prints the usage.
  if (*End != '\0' || Depth < 0 || Depth > 12) return Usage();

  uint64_t Nodes = 0;
  const auto Start = std::chrono::steady_clock::now();
  if (Mode == "board") {
    zelvo::TChessBrd Board(nullptr);
    zelvo::ChessBrdAccess::Setup(Board, *Position);
    Nodes = zelvo::BoardPerft(Board, static_cast<int>(Depth));
  } else if (Mode == "search") {
    auto Board = std::make_unique<zelvo::TChessMailbox>();
    Board->SetUp(Position->Placement.c_str(), Position->WhiteToMove, Position->Castling, Position->EnPassant);
    // Depth 0 counts the root position as the one node, because SearchPerft needs at least one
    // ply.
    Nodes = Depth == 0 ? 1 : SearchPerft(*Board, static_cast<int>(Depth));
  } else {
    return Usage();
  }
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  // A run too short to measure reports 0 instead of dividing by zero; for example, 1000000 nodes
  // in 250 ms give nps=4000000.
  const double Nps = Ms > 0 ? Nodes / (Ms / 1000.0) : 0.0;
  std::printf("nodes=%llu ms=%.0f nps=%.0f\n", static_cast<unsigned long long>(Nodes), Ms, Nps);
  return 0;
}
