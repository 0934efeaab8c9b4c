#pragma once
// Reads the part of a FEN record that the chess tools need: placement, side, castling, en passant.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

namespace zelvo::tools {

struct FenPosition {
  std::string Placement;   // 64 characters, a8 first, blank for empty
  bool WhiteToMove = true;
  uint8_t Castling = 0;    // bit 0 K, bit 1 Q, bit 2 k, bit 3 q
  int EnPassant = 0;       // 1..64 (a8 = 1), 0 for none
};

inline std::optional<FenPosition> ParseFen(const std::string& Fen) {
  std::istringstream In(Fen);
  std::string Board, Side = "w", Castle = "-", Ep = "-";
  if (!(In >> Board)) return std::nullopt;
  In >> Side >> Castle >> Ep;
  FenPosition P;
  int Rank = 0, File = 0;
  for (char C : Board) {
    if (C == '/') {
      if (File != 8) return std::nullopt;
      ++Rank;
      File = 0;
    } else if (C >= '1' && C <= '8') {
      File += C - '0';
      P.Placement.append(static_cast<size_t>(C - '0'), ' ');
    } else if (std::string("PNBRQKpnbrqk").find(C) != std::string::npos) {
      ++File;
      P.Placement += C;
    } else {
      return std::nullopt;
    }
    if (File > 8) return std::nullopt;
  }
  if (Rank != 7 || File != 8 || P.Placement.size() != 64) return std::nullopt;
  if (Side != "w" && Side != "b") return std::nullopt;
  P.WhiteToMove = Side == "w";
  for (char C : Castle) {
    switch (C) {
      case 'K': P.Castling |= 1; break;
      case 'Q': P.Castling |= 2; break;
      case 'k': P.Castling |= 4; break;
      case 'q': P.Castling |= 8; break;
      case '-': break;
      default: return std::nullopt;
    }
  }
  if (Ep != "-") {
    if (Ep.size() != 2 || Ep[0] < 'a' || Ep[0] > 'h' || Ep[1] < '1' || Ep[1] > '8') return std::nullopt;
    P.EnPassant = (8 - (Ep[1] - '0')) * 8 + (Ep[0] - 'a') + 1;
  }
  return P;
}

}  // namespace zelvo::tools
