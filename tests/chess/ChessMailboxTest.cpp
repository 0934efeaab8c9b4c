#include "chess/ChessMailbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/chess/ChessSearchSupport.h"

namespace zelvo {
namespace {

using test::MoveName;
using test::SetUpFen;

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct TSnapshot {
  int32_t Colour[64], Piece[64], Side, Opponent, Castle, EnPassant, Fifty, Ply;
  explicit TSnapshot(const TChessMailbox& B)
      : Side(B.Side), Opponent(B.Opponent), Castle(B.Castle), EnPassant(B.EnPassant), Fifty(B.Fifty), Ply(B.Ply) {
    std::memcpy(Colour, B.Colour, sizeof Colour);
    std::memcpy(Piece, B.Piece, sizeof Piece);
  }
  bool operator==(const TSnapshot& O) const { return std::memcmp(this, &O, sizeof *this) == 0; }
};

// Leaf count; every make that is refused and every take back must restore the board exactly.
uint64_t CheckedPerft(TChessMailbox& B, int Depth) {
  B.GenerateMoves();
  const int Ply = B.Ply;
  uint64_t Nodes = 0;
  for (int i = B.First[Ply]; i < B.End[Ply]; ++i) {
    const TSnapshot Before(B);
    if (B.MakeMove(B.Moves[i].Move)) {
      Nodes += Depth == 1 ? 1 : CheckedPerft(B, Depth - 1);
      B.TakeBack();
    }
    EXPECT_TRUE(TSnapshot(B) == Before) << MoveName(B.Moves[i].Move);
  }
  return Nodes;
}

struct TPerftCase {
  const char* Fen;
  int Depth;
  uint64_t Nodes;
};

TEST(ChessMailbox, PerftMatchesThePublishedCounts) {
  const TPerftCase Cases[] = {
      {kStart, 3, 8902},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, 9483},
  };
  for (const TPerftCase& C : Cases) {
    auto B = std::make_unique<TChessMailbox>();
    SetUpFen(*B, C.Fen);
    EXPECT_EQ(CheckedPerft(*B, C.Depth), C.Nodes) << C.Fen;
  }
}

std::string Listed(const TChessMailbox& B) {
  std::string Text;
  for (int i = B.First[B.Ply]; i < B.End[B.Ply]; ++i) Text += std::string(Text.empty() ? "" : " ") + MoveName(B.Moves[i].Move);
  return Text;
}

TEST(ChessMailbox, InitialPositionInGenerationOrder) {
  auto B = std::make_unique<TChessMailbox>();
  SetUpFen(*B, kStart);
  B->GenerateMoves();
  EXPECT_EQ(Listed(*B),
            "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
            "b1a3 b1c3 g1f3 g1h3 e1g1 e1c1");
  // Castling comes from the rights alone; making it tests the squares.
  EXPECT_FALSE(B->MakeMove(B->Moves[20].Move));
  EXPECT_FALSE(B->MakeMove(B->Moves[21].Move));
  B->GenerateCaptures();
  EXPECT_EQ(Listed(*B), "");
}

struct TScoreCase {
  const char* Fen;
  bool CapturesOnly;
  const char* Moves;  // the listed moves of one piece, in order
  std::vector<int> Scores;
  int Bits;  // of the first move
};

TEST(ChessMailbox, OrderingScoresAndPromotions) {
  const TScoreCase Cases[] = {
      // Four promotions by capture, then four onto the empty square; the taken piece counts for nothing.
      {"2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, "b7c8n b7c8b b7c8r b7c8q b7b8n b7b8b b7b8r b7b8q",
       {1000010, 1000020, 1000030, 1000040, 1000010, 1000020, 1000030, 1000040}, mbCapture | mbPawn | mbPromote},
      {"4k3/1p6/P7/8/8/8/8/4K3 w - - 0 1", false, "a6b7 a6a7", {1000000, 0}, mbCapture | mbPawn},
      // En passant weighs more than a pawn taking a queen.
      {"4k3/8/5q2/3pP3/8/8/8/4K3 w - d6 0 1", true, "e5f6 e5d6", {1000040, 1000060}, mbCapture | mbPawn},
      {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", true, "b2b1n b2b1b b2b1r b2b1q", {1000010, 1000020, 1000030, 1000040},
       mbPawn | mbPromote},
  };
  for (const TScoreCase& C : Cases) {
    auto B = std::make_unique<TChessMailbox>();
    SetUpFen(*B, C.Fen);
    C.CapturesOnly ? B->GenerateCaptures() : B->GenerateMoves();
    const std::string Want = C.Moves;
    const int From = (8 - (Want[1] - '0')) * 8 + (Want[0] - 'a');
    std::string Got;
    std::vector<int> Scores;
    int FirstBits = -1;
    for (int i = B->First[0]; i < B->End[0]; ++i) {
      if (B->Moves[i].Move.From != From) continue;
      Got += std::string(Got.empty() ? "" : " ") + MoveName(B->Moves[i].Move);
      Scores.push_back(B->Moves[i].Score);
      if (FirstBits < 0) FirstBits = B->Moves[i].Move.Bits;
    }
    EXPECT_EQ(Got, Want) << C.Fen;
    EXPECT_EQ(Scores, C.Scores) << C.Fen;
    EXPECT_EQ(FirstBits, C.Bits) << C.Fen;
  }
}

TEST(ChessMailbox, CastlingThroughAnAttackedSquareIsGeneratedButRefused) {
  auto B = std::make_unique<TChessMailbox>();
  SetUpFen(*B, "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1");
  B->GenerateMoves();
  const TSnapshot Before(*B);
  bool Seen = false;
  for (int i = B->First[0]; i < B->End[0]; ++i) {
    if (!(B->Moves[i].Move.Bits & mbCastle)) continue;
    Seen = true;
    EXPECT_EQ(MoveName(B->Moves[i].Move), "e1g1");
    EXPECT_FALSE(B->MakeMove(B->Moves[i].Move));
  }
  EXPECT_TRUE(Seen);
  EXPECT_TRUE(TSnapshot(*B) == Before);
}

TEST(ChessMailbox, PawnsOnTheWrongBackRankStayOnTheBoard) {
  // A White pawn on rank 8 and a Black pawn on rank 1 have no moves and attack nothing.
  auto B = std::make_unique<TChessMailbox>();
  SetUpFen(*B, "P6k/8/8/8/8/8/8/K6p w - - 0 1");
  EXPECT_EQ(CheckedPerft(*B, 1), 3u);
  EXPECT_EQ(CheckedPerft(*B, 2), 9u);
}

TEST(ChessMailbox, LettersThatNameNoPieceLeaveTheSquareEmpty) {
  std::string Squares(64, ' ');
  Squares[4] = 'k';
  Squares[60] = 'K';
  Squares[20] = 'C';  // an upper-case letter of White's range
  Squares[30] = 'x';
  auto B = std::make_unique<TChessMailbox>();
  B->SetUp(Squares.c_str(), true, 0, 0);
  EXPECT_EQ(B->Colour[20], cpEmpty);
  EXPECT_EQ(B->Colour[30], cpEmpty);
  EXPECT_EQ(CheckedPerft(*B, 2), 25u);
}

struct TRightsCase {
  const char* Fen;
  int Castle;
  int EnPassant;
};

TEST(ChessMailbox, RightsThatDoNotFitThePositionAreDropped) {
  const TRightsCase Cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w KQkq - 0 1", cbWhiteQueen, -1},
      {"r3k2r/8/8/8/8/8/8/4K3 w KQkq - 0 1", cbBlackKing | cbBlackQueen, -1},
      {"4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1", 0, -1},
      {"4k3/8/8/8/8/8/8/r3K2r w KQ - 0 1", 0, -1},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, 19},
      {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", 0, -1},   // no pawn passed over d6
      {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", 0, -1}, // d6 is taken
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1", 0, -1},  // the rank of the other side
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", 0, 43},
  };
  for (const TRightsCase& C : Cases) {
    auto B = std::make_unique<TChessMailbox>();
    SetUpFen(*B, C.Fen);
    EXPECT_EQ(B->Castle, C.Castle) << C.Fen;
    EXPECT_EQ(B->EnPassant, C.EnPassant) << C.Fen;
  }
  auto B = std::make_unique<TChessMailbox>();
  std::string Squares(64, ' ');
  Squares[4] = 'k';
  Squares[60] = 'K';
  B->SetUp(Squares.c_str(), true, 0, 200);
  EXPECT_EQ(B->EnPassant, -1);
}

// The moves of this ply as (move, ordering score), in square order of the move record.
std::vector<std::pair<uint32_t, int32_t>> Entries(const TChessMailbox& B) {
  std::vector<std::pair<uint32_t, int32_t>> List;
  for (int i = B.First[B.Ply]; i < B.End[B.Ply]; ++i) {
    uint32_t Move;
    std::memcpy(&Move, &B.Moves[i].Move, sizeof Move);
    List.emplace_back(Move, B.Moves[i].Score);
  }
  std::sort(List.begin(), List.end());
  return List;
}

// At every position in check along the walk, the evasions are the generated moves MakeMove accepts.
int CompareEvasions(TChessMailbox& B, int Depth) {
  int Checks = 0;
  B.GenerateMoves();
  std::vector<std::pair<uint32_t, int32_t>> Accepted;
  for (int i = B.First[B.Ply]; i < B.End[B.Ply]; ++i) {
    const TChessMoveEntry Entry = B.Moves[i];
    if (!B.MakeMove(Entry.Move)) continue;
    if (Depth > 1) Checks += CompareEvasions(B, Depth - 1);
    B.TakeBack();
    uint32_t Move;
    std::memcpy(&Move, &Entry.Move, sizeof Move);
    Accepted.emplace_back(Move, Entry.Score);
  }
  std::sort(Accepted.begin(), Accepted.end());
  if (!B.SideInCheck()) {
    EXPECT_FALSE(B.GenerateEvasions());
    return Checks;
  }
  EXPECT_TRUE(B.GenerateEvasions());
  EXPECT_EQ(Entries(B), Accepted) << Listed(B);
  return Checks + 1;
}

TEST(ChessMailbox, EvasionsAreTheMovesThatMakeMoveAccepts) {
  const std::pair<const char*, int> Cases[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
      {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 1},              // en passant takes the checker
      {"8/8/1N6/8/k2Pp3/8/8/4K3 b - d3 0 1", 1},             // en passant leaves the check
      {"1r2k3/8/8/1B6/8/8/8/4R1K1 b - - 0 1", 1},            // double check
      {"4r1k1/8/8/5N2/7q/8/4R1P1/4K3 w - - 0 1", 1},         // a pinned rook cannot step between
      {"1r5k/P7/8/8/8/8/8/1K6 w - - 0 1", 1},                // promotions taking the checker
      {"4k3/8/8/b7/8/8/1PP5/4K3 w - - 0 1", 1},              // one and two steps between
      {"4k3/8/8/8/8/8/5q2/4K3 w - - 0 1", 1},                // the king takes the checker
  };
  int Checks = 0;
  for (const auto& [Fen, Depth] : Cases) {
    auto B = std::make_unique<TChessMailbox>();
    SetUpFen(*B, Fen);
    // Quiet moves score their history: give every pair its own.
    for (int f = 0; f < 64; ++f)
      for (int t = 0; t < 64; ++t) B->History[f][t] = f * 64 + t;
    Checks += CompareEvasions(*B, Depth);
  }
  EXPECT_GT(Checks, 100);
}

}  // namespace
}  // namespace zelvo
