#pragma once
// Helpers for the search tests: boards of the search thread set up from FEN records.
#include <memory>
#include <string>

#include "chess/tools/Fen.h"
#include "chess/ChessSearch.h"
#include "platform/os/Thread.h"
#include "tests/support/ServeThreads.h"

namespace zelvo::test {

template <class Board>
void SetUpFen(Board& B, const std::string& Fen) {
  const auto P = tools::ParseFen(Fen);
  ASSERT_TRUE(P.has_value()) << Fen;
  B.SetUp(P->Placement.c_str(), P->WhiteToMove, P->Castling, P->EnPassant);
}

// "e2e4", with the promotion letter when there is one.
inline std::string MoveName(const TChessMove& M) {
  auto Name = [](int q) { return std::string{static_cast<char>('a' + q % 8), static_cast<char>('8' - q / 8)}; };
  std::string Text = Name(M.From) + Name(M.To);
  if (M.Bits & mbPromote) Text += "?nbrq"[M.Promote];
  return Text;
}

}  // namespace zelvo::test
