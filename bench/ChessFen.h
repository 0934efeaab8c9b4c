#pragma once
// Positions for the benchmarks and tests, read from the usual one-line notation.
#include <cctype>
#include <optional>
#include <sstream>
#include <string>

namespace zelvo {

struct TFenPosition {
  std::string Squares;  // 64 characters, a8 first, blank for an empty square
  bool WhiteToMove = true;
  int Castle = 0;       // 1 K, 2 Q, 4 k, 8 q
  int EnPassant = 0;    // the board's square number (a8 = 1), 0 for none
};

inline std::optional<TFenPosition> ReadFen(const std::string& Text) {
  std::istringstream In(Text);
  std::string Placement, Side = "w", Castling = "-", Passant = "-";
  In >> Placement >> Side >> Castling >> Passant;
  TFenPosition P;
  int Rank = 0, File = 0;
  P.Squares.assign(64, ' ');
  for (char c : Placement) {
    if (c == '/') {
      if (File != 8) return std::nullopt;
      ++Rank;
      File = 0;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      File += c - '0';
    } else if (std::string("PNBRQKpnbrqk").find(c) != std::string::npos && File < 8 && Rank < 8) {
      P.Squares[static_cast<size_t>(Rank * 8 + File++)] = c;
    } else {
      return std::nullopt;
    }
    if (File > 8) return std::nullopt;
  }
  if (Rank != 7 || File != 8) return std::nullopt;
  P.WhiteToMove = Side != "b";
  for (char c : Castling) {
    if (c == 'K') P.Castle |= 1;
    if (c == 'Q') P.Castle |= 2;
    if (c == 'k') P.Castle |= 4;
    if (c == 'q') P.Castle |= 8;
  }
  if (Passant.size() == 2 && Passant[0] >= 'a' && Passant[0] <= 'h' && Passant[1] >= '1' && Passant[1] <= '8')
    P.EnPassant = (8 - (Passant[1] - '0')) * 8 + (Passant[0] - 'a') + 1;
  return P;
}

// Coordinate notation of a move between two of the board's square numbers (a8 = 1).
inline std::string SquareName(int Square) {
  if (Square < 1 || Square > 64) return "--";
  return {static_cast<char>('a' + (Square - 1) % 8), static_cast<char>('0' + 8 - (Square - 1) / 8)};
}

}  // namespace zelvo
