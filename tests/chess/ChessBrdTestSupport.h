#pragma once
// Small helpers for the board tests: moves in coordinate notation and an event recorder.
#include <string>
#include <vector>

#include "chess/tools/BoardPerft.h"
#include "chess/ChessBrd.h"

namespace zelvo::test {

// "e2" -> Square::E2.
inline Square Sq(const std::string& Name) {
  return TChessBrd::MakeSquare(Name[0] - 'a' + 1, Name[1] - '0');
}

// Plays moves such as "e2e4 e7e5"; returns false at the first refused move.
inline bool Play(TChessBrd& B, const std::string& Moves) {
  for (size_t i = 0; i + 4 <= Moves.size(); i += 5)
    if (!B.DoMove(Sq(Moves.substr(i, 2)), Sq(Moves.substr(i + 2, 2)))) return false;
  return true;
}

// Sets a board up from a FEN record.
inline void SetFen(TChessBrd& B, const std::string& Fen) {
  ChessBrdAccess::Setup(B, *tools::ParseFen(Fen));
}

inline std::string Name(Square S) {
  if (S == Square::None) return "none";
  return std::string(1, static_cast<char>('a' + TChessBrd::FileOf(S) - 1)) +
         static_cast<char>('0' + TChessBrd::RankOf(S));
}

// Records every event of a board as one line each.
struct EventLog {
  std::vector<std::string> Lines;
  explicit EventLog(TChessBrd& B) {
    auto Move = [this](const char* Event) {
      return [this, Event](TObject*, Square a, Square b) { Lines.push_back(std::string(Event) + " " + Name(a) + Name(b)); };
    };
    auto Notify = [this](const char* Event) { return [this, Event](TObject*) { Lines.push_back(Event); }; };
    B.OnLegalMove = Move("LegalMove");
    B.OnCastle = Move("Castle");
    B.OnCheck = Move("Check");
    B.OnMate = Move("Mate");
    B.OnStaleMate = Move("StaleMate");
    B.OnCapture = [this](TObject*, Square a, Square b, char C) {
      Lines.push_back("Capture " + Name(a) + Name(b) + " " + C);
    };
    B.OnPromotion = [this](TObject*, Square a, Square b, char& P) {
      Lines.push_back("Promotion " + Name(a) + Name(b) + " " + P);
    };
    B.OnNoMatingMaterial = Notify("NoMatingMaterial");
    B.OnThreefoldPosition = Notify("ThreefoldPosition");
    B.OnDraw = Notify("Draw");
    B.OnPaint = Notify("Paint");
  }
};

}  // namespace zelvo::test
