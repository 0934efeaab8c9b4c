#pragma once
// Perft through the board component: every from/to pair that IsLegalMove accepts, played by DoMove.
#include <cstdint>
#include <cstring>
#include <vector>

#include "chess/tools/Fen.h"
#include "chess/ChessBrd.h"

namespace zelvo {

// The board keeps no take-back; the tool saves and restores what a move changes.
struct ChessBrdAccess {
  struct State {
    char Squares[66];
    bool WhiteToMove;
    int CurrentMove;
    CastleSet Castling;
    Square EnPassant;
    char PromotionPiece;
    size_t HistorySize;
  };

  static void Setup(TChessBrd& B, const tools::FenPosition& P) {
    B.NewGame();
    B.SetPosition(P.Placement);
    B.FWhiteToMove = P.WhiteToMove;
    B.FCastlingAllowed = P.Castling;
    B.FEnPassant = ToSquare(P.EnPassant);
    B.HistoryChanged();
  }

  // The board's search thread, for tests that watch what it hands over.
  static TChessThread* Thread(TChessBrd& B) { return B.FThread.get(); }

  static State Save(const TChessBrd& B) {
    State S;
    std::memcpy(S.Squares, B.Squares, sizeof S.Squares);
    S.WhiteToMove = B.FWhiteToMove;
    S.CurrentMove = B.FCurrentMove;
    S.Castling = B.FCastlingAllowed;
    S.EnPassant = B.FEnPassant;
    S.PromotionPiece = B.FPromotionPiece;
    S.HistorySize = B.FHistory.size();
    return S;
  }

  static void Restore(TChessBrd& B, const State& S) {
    std::memcpy(B.Squares, S.Squares, sizeof S.Squares);
    B.FWhiteToMove = S.WhiteToMove;
    B.FCurrentMove = S.CurrentMove;
    B.FCastlingAllowed = S.Castling;
    B.FEnPassant = S.EnPassant;
    B.FPromotionPiece = S.PromotionPiece;
    // Entries of the undone move stay only as far as they existed before it.
    B.FHistory.resize(S.HistorySize);
    if (!B.FHistory.empty()) {
      const size_t Current = static_cast<size_t>(B.HistoryIndex());
      if (Current < B.FHistory.size()) B.FHistory[Current].FromSquare = B.FHistory[Current].ToSquare = Square::None;
    }
    B.HistoryChanged();
  }
};

inline uint64_t BoardPerft(TChessBrd& B, int Depth) {
  if (Depth <= 0) return 1;
  uint64_t Nodes = 0;
  for (int f = 1; f <= 64; ++f) {
    for (int t = 1; t <= 64; ++t) {
      if (!B.IsLegalMove(ToSquare(f), ToSquare(t))) continue;
      if (Depth == 1) {
        ++Nodes;
        continue;
      }
      const ChessBrdAccess::State S = ChessBrdAccess::Save(B);
      B.DoMove(ToSquare(f), ToSquare(t));
      Nodes += BoardPerft(B, Depth - 1);
      ChessBrdAccess::Restore(B, S);
    }
  }
  return Nodes;
}

}  // namespace zelvo
