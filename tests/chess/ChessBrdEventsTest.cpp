/*
 * Checks the callbacks a board raises on a move: their order for checks, mates, castling,
 * captures, promotions and draws, what capture and promotion handlers see and may change, and the
 * repetition rule in short, repeated and very long games. Each case sets up its board and plays
 * the setup moves before it attaches an EventLog, so the log holds only the recorded move's
 * events.
 */
#include <gtest/gtest.h>

#include "tests/chess/ChessBrdTestSupport.h"

namespace zelvo::test {
namespace {

using Lines = std::vector<std::string>;

struct EventCase {
  const char* Name;
  const char* Fen;    // empty: the initial position
  const char* Setup;  // moves played before the recorded one
  const char* Move;
  Lines Expected;
};

// Every case ends with Paint, after LegalMove and any announcements. Mate follows its Check.
// Capture names the taken piece even when en passant leaves the target square empty. A stalemate
// that also lacks mating material still raises Draw only once.
const EventCase EventCases[] = {
    {"mate", "", "f2f3 e7e5 g2g4", "d8h4", {"LegalMove d8h4", "Check d8h4", "Mate d8h4", "Paint"}},
    {"castling with check", "5k2/8/8/8/8/8/8/4K2R w K -", "", "e1g1",
     {"LegalMove e1g1", "Castle e1g1", "Check e1g1", "Paint"}},
    {"castling with mate", "4rkr1/4p1p1/8/8/8/8/8/4K2R w K -", "", "e1g1",
     {"LegalMove e1g1", "Castle e1g1", "Check e1g1", "Mate e1g1", "Paint"}},
    {"en passant", "", "e2e4 a7a6 e4e5 d7d5", "e5d6", {"LegalMove e5d6", "Capture e5d6 p", "Paint"}},
    {"capturing promotion", "1n5k/P7/8/8/8/8/8/K7 w - -", "", "a7b8",
     {"LegalMove a7b8", "Capture a7b8 n", "Promotion a7b8 q", "Check a7b8", "Paint"}},
    {"stalemate short of material", "k7/8/1K6/8/5B2/8/8/8 w - -", "", "f4e5",
     {"LegalMove f4e5", "StaleMate f4e5", "NoMatingMaterial", "Draw", "Paint"}},
    {"two knights cannot mate", "k7/8/8/8/8/8/8/KNN5 w - -", "", "a1a2", {"LegalMove a1a2", "NoMatingMaterial", "Draw", "Paint"}},
    {"bishop against knight", "kn6/8/8/8/8/8/8/KB6 w - -", "", "a1a2", {"LegalMove a1a2", "NoMatingMaterial", "Draw", "Paint"}},
    {"a rook can mate", "k7/8/8/8/8/8/8/KR6 w - -", "", "a1a2", {"LegalMove a1a2", "Paint"}},
};

TEST(ChessBrdEvents, OrderOfEvents) {
  for (const EventCase& C : EventCases) {
    TChessBrd B(nullptr);
    if (*C.Fen) SetFen(B, C.Fen);
    ASSERT_TRUE(Play(B, C.Setup)) << C.Name;
    EventLog Log(B);
    const std::string M = C.Move;
    ASSERT_TRUE(B.DoMove(Sq(M.substr(0, 2)), Sq(M.substr(2, 2)))) << C.Name;
    EXPECT_EQ(Log.Lines, C.Expected) << C.Name;
  }
}

TEST(ChessBrdEvents, EnPassantPawnReportedBeforeItDisappears) {
  TChessBrd B(nullptr);
  ASSERT_TRUE(Play(B, "e2e4 a7a6 e4e5 d7d5"));
  char OnD5 = '?';
  // The handler reads d5 while DoMove runs, before the taken pawn is removed.
  B.OnCapture = [&](TObject*, Square, Square, char) { OnD5 = B.Squares[Ord(Square::D5)]; };
  ASSERT_TRUE(Play(B, "e5d6"));
  EXPECT_EQ(OnD5, 'p');
  EXPECT_EQ(B.Squares[Ord(Square::D5)], ' ');
}

TEST(ChessBrdEvents, PromotionPieceChosenByHandlerStays) {
  TChessBrd B(nullptr);
  SetFen(B, "8/P6k/8/8/8/8/p6K/8 w - -");
  // The handler's 'n' is lowercase, yet White's piece becomes 'N'. With the handler removed, the
  // next promotion keeps the letter chosen last, so Black's pawn becomes a knight.
  B.OnPromotion = [](TObject*, Square, Square, char& P) { P = 'n'; };
  ASSERT_TRUE(Play(B, "a7a8"));
  EXPECT_EQ(B.Squares[Ord(Square::A8)], 'N');
  B.OnPromotion = nullptr;
  ASSERT_TRUE(Play(B, "a2a1"));
  EXPECT_EQ(B.Squares[Ord(Square::A1)], 'n');
}

TEST(ChessBrdEvents, PromotionHandlerCannotPlaceOtherLetters) {
  // Each of these letters leaves a queen, including 'k' and 'p', which are piece letters.
  for (char Odd : {'x', 'k', 'p', '\0', ' ', '@'}) {
    TChessBrd B(nullptr);
    SetFen(B, "8/P6k/8/8/8/8/7K/8 w - -");
    B.OnPromotion = [Odd](TObject*, Square, Square, char& P) { P = Odd; };
    ASSERT_TRUE(Play(B, "a7a8"));
    EXPECT_EQ(B.Squares[Ord(Square::A8)], 'Q') << "letter " << int(Odd);
  }
}

const char* Shuffle = "e2e4 e7e5 g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8";

TEST(ChessBrdEvents, ThreefoldRepetitionEndsTheGame) {
  TChessBrd B(nullptr);
  EventLog Log(B);
  ASSERT_TRUE(Play(B, Shuffle));
  // The last four lines belong to the tenth ply, the first ply the board counts as a threefold
  // position. After it no move is legal.
  const Lines Tail(Log.Lines.end() - 4, Log.Lines.end());
  EXPECT_EQ(Tail, (Lines{"LegalMove f6g8", "ThreefoldPosition", "Draw", "Paint"}));
  EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "ThreefoldPosition"), 1);
  EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), "Draw"), 1);
  EXPECT_TRUE(B.IsThreefoldPosition());
  EXPECT_FALSE(B.IsLegalMove(Sq("g1"), Sq("f3")));
  EXPECT_FALSE(B.HasLegalMove());
}

TEST(ChessBrdEvents, NewGameForgetsTheEarlierGame) {
  TChessBrd B(nullptr);
  Lines Games[2];
  for (Lines& Game : Games) {
    // The same board plays the shuffle twice. Identical logs show that no repetition count carries
    // over from the first game into the second.
    B.StartNewGame();
    EventLog Log(B);
    ASSERT_TRUE(Play(B, Shuffle));
    Game = Log.Lines;
  }
  EXPECT_EQ(Games[0], Games[1]);
  EXPECT_EQ(std::count(Games[1].begin(), Games[1].end(), "StaleMate g1f3"), 0);
}

TEST(ChessBrdEvents, GamesLongerThan256MovesKeepTheRepetitionRule) {
  // The white rook walks a cycle of 25 squares, the black rook one of 12: no placement stands a
  // third time before ply 600, well past move 256.
  const std::vector<std::string> White = {"b2", "b3", "b4", "b5", "b6", "c6", "d6", "e6", "f6", "f5", "e5", "d5", "c5",
                                          "c4", "d4", "e4", "f4", "f3", "e3", "d3", "c3", "c2", "d2", "e2", "f2"};
  const std::vector<std::string> Black = {"g2", "g3", "g4", "g5", "g6", "g7", "h7", "h6", "h5", "h4", "h3", "h2"};
  TChessBrd B(nullptr);
  SetFen(B, "7k/8/8/8/8/8/1R4r1/K7 w - -");
  int Threefold = 0;
  B.OnThreefoldPosition = [&](TObject*) { ++Threefold; };
  // W and Bl hold each rook's index in its cycle. Even plies move White and odd ones Black, and
  // Next wraps back to the cycle's start.
  size_t W = 0, Bl = 0;
  int Ply = 0;
  for (; Ply < 600; ++Ply) {
    const bool WhiteMoves = Ply % 2 == 0;
    const std::vector<std::string>& Cycle = WhiteMoves ? White : Black;
    size_t& At = WhiteMoves ? W : Bl;
    const size_t Next = (At + 1) % Cycle.size();
    ASSERT_TRUE(B.DoMove(Sq(Cycle[At]), Sq(Cycle[Next]))) << "ply " << Ply;
    At = Next;
    // Stops on the ply that raised the callback, so Ply is that ply's index and Ply + 1 the number
    // played. 600 plies are 300 moves for each side, which makes the current move 301.
    if (Threefold) break;
  }
  EXPECT_EQ(Ply + 1, 600);
  EXPECT_EQ(Threefold, 1);
  EXPECT_EQ(B.CurrentMove(), 301);
  EXPECT_FALSE(B.HasLegalMove());
}

}  // namespace
}  // namespace zelvo::test
