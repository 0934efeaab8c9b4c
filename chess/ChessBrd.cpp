/*
 * Keeps a chess position in a 66-character array and applies the rules to it. IsLegalMove checks
 * the mover's side and the piece's move pattern, then tests on a copy of the board whether the
 * mover's king would be attacked. DoMove plays a legal move, updates the en passant square and
 * castling rights, raises the board's events and writes the game history that the threefold test
 * reads. The search thread made in the constructor reads the board's own fields through their
 * addresses, so NewGame, SetPosition, SetWhiteToMove and SetEnPassant call StopThinking before
 * writing them. PlayMove and StartNewGame clear the busy flag and call StartThinking afterwards.
 * With CustomEngine set, StartThinking asks OnCalculateMove for a move instead of resuming the
 * thread.
 */
#include "chess/ChessBrd.h"

#include "chess/ChessThread.h"
#include "platform/os/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zelvo {

namespace {

// Rank 8 comes first, from the a-file: upper case is White, lower case is Black and a space is an
// empty square. SetInitialPosition copies these 64 characters to Squares[1..64].
constexpr char InitialPosition[] =
    "rnbqkbnr"
    "pppppppp"
    "        "
    "        "
    "        "
    "        "
    "PPPPPPPP"
    "RNBQKBNR";

// The characters SetPosition accepts; any other input character leaves its square empty.
constexpr char PlaceableCharacters[] = " PNBRQKpnbrqk";

// The NUL test is needed because strchr also finds the terminating NUL of its string.
bool IsPromotionLetter(char C) { return C != 0 && std::strchr("nbrqNBRQ", C) != nullptr; }

// Material of one side for the mating-material rule.
int MaterialValue(char C) {
  // A side with under 5 has no mating material: a lone bishop (3) or two knights (2 + 2 = 4) is
  // not enough, but bishop and knight (3 + 2 = 5) or any pawn, rook or queen is. The king counts
  // 0.
  switch (UpCase(C)) {
    case 'B': return 3;
    case 'N': return 2;
    case 'P': case 'R': case 'Q': return 5;
    default: return 0;
  }
}

// Side of a character: 1 White, 0 Black, -1 empty.
int SideOf(char C) {
  // The test uses ASCII ranges, so every upper-case letter from B to R, the king included, counts
  // as White.
  if (C >= 'B' && C <= 'R') return 1;
  if (C >= 'b' && C <= 'r') return 0;
  return -1;
}

// Offsets are (file, rank) pairs; each slider table holds four directions, which are walked
// outward one square at a time.
constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int DiagonalSteps[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
constexpr int StraightSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

// Whether the king of the given side is attacked on a 65-character board (index 0 unused).
bool KingAttackedOn(const char* B, bool White) {
  const char King = White ? 'K' : 'k';
  int KingSq = 0;
  for (int s = 1; s <= 64; ++s)
    if (B[s] == King) { KingSq = s; break; }
  // With no king of that colour on the board, the side never counts as in check.
  if (KingSq == 0) return false;

  const int F = TChessBrd::FileOf(ToSquare(KingSq));
  const int R = TChessBrd::RankOf(ToSquare(KingSq));
  // Off-board coordinates yield NUL, which the walks below treat as the edge.
  auto At = [B](int f, int r) -> char {
    const Square S = TChessBrd::MakeSquare(f, r);
    return S == Square::None ? '\0' : B[Ord(S)];
  };
  // Turns an upper-case letter into the attacker's case: lower case when the king is White, since
  // 'a' - 'A' is 32.
  auto Enemy = [White](char Upper) { return White ? static_cast<char>(Upper + 32) : Upper; };

  // A pawn attacks diagonally forward, so a White king on rank 4 is attacked by a Black pawn on
  // rank 5 on an adjacent file.
  const int PawnRank = White ? R + 1 : R - 1;
  if (At(F - 1, PawnRank) == Enemy('P') || At(F + 1, PawnRank) == Enemy('P')) return true;
  for (const auto& St : KnightSteps)
    if (At(F + St[0], R + St[1]) == Enemy('N')) return true;

  // Each direction is walked to its first piece. A matching slider or a queen at any distance
  // attacks, and so does the enemy king on the adjacent square; any other piece blocks.
  auto Slides = [&](const int (&Steps)[4][2], char Slider) {
    for (const auto& St : Steps) {
      for (int d = 1; d <= 7; ++d) {
        const char C = At(F + St[0] * d, R + St[1] * d);
        if (C == '\0') break;
        if (C == ' ') continue;
        if (C == Enemy(Slider) || C == Enemy('Q') || (d == 1 && C == Enemy('K'))) return true;
        break;
      }
    }
    return false;
  };
  // An adjacent enemy king is found by both walks at distance 1, so kings need no table of their
  // own.
  return Slides(DiagonalSteps, 'B') || Slides(StraightSteps, 'R');
}

}  // namespace

// The thread is made only after NewGame has set up the position. It receives Squares and the
// addresses of the fields it reads, so it shares the board's live state.
TChessBrd::TChessBrd(TComponent* AOwner) : TGraphicControl(AOwner) {
  LoadPieceSet();
  BuildPieceImages();
  SetWidth(8 * FSizeOfSquare + 2 * FSizeOfBorder);
  SetHeight(Width());
  NewGame();
  FThread = std::make_unique<TChessThread>();
  FThread->WhiteToMove = &FWhiteToMove;
  FThread->ComputerPlaysWhite = &FComputerPlaysWhite;
  FThread->ComputerPlaysBlack = &FComputerPlaysBlack;
  FThread->Squares = Squares;
  FThread->EnPassant = &FEnPassant;
  FThread->CastlingAllowed = &FCastlingAllowed;
  FThread->SearchDepth = &FSearchDepth;
  FThread->ThinkingPriority = &FThinkingPriority;
  // A move the thread worked out before CustomEngine was set is not the outside engine's to play.
  FThread->MoveCallback = [this](Square From, Square To) { return !CustomEngine && DoMove(From, To); };
  // The thread's pause call runs ThreadPaused, which suspends the thread and starts it again
  // unless StopFlag is set.
  FThread->PauseCallback = [this] { ThreadPaused(); };
}

TChessBrd::~TChessBrd() {
  if (!FThread) return;
  // Stopped for good: the thread's calls are still served while it winds down.
  FThread->StopFlag = true;
  // Resume follows Terminate so that a suspended thread wakes up and sees the termination. WaitFor
  // then blocks until the thread ends, before the fields it points to are destroyed.
  FThread->Terminate();
  FThread->Resume();
  FThread->WaitFor();
  FThread.reset();
}

// --- square arithmetic -------------------------------------------------------------------------

int TChessBrd::FileOf(Square s) { return ((Ord(s) - 1) % 8) + 1; }

// Squares run down from rank 8: square 1 (A8) gives rank 8, and square 61 (E1) gives rank 8 - 60 /
// 8 = 1 and file 60 % 8 + 1 = 5.
int TChessBrd::RankOf(Square s) { return 8 - (Ord(s) - 1) / 8; }

// Inverse of FileOf and RankOf: file 5, rank 1 gives (8 - 1) * 8 + 5 = 61, which is E1. Any
// off-board coordinate gives None, and the walks use that to stop at the edge.
Square TChessBrd::MakeSquare(int file, int rank) {
  if (file < 1 || file > 8 || rank < 1 || rank > 8) return Square::None;
  return ToSquare((8 - rank) * 8 + file);
}

// Gives 1 for White, 0 for Black and -1 for an empty square. A None square reads index 0, whose
// '_' or NUL counts as empty.
int TChessBrd::PieceSide(Square s) const { return SideOf(Squares[Ord(s)]); }

// --- game control ------------------------------------------------------------------------------

void TChessBrd::SetInitialPosition() {
  // Index 0 holds a character that is not a piece, so a None square reads as empty. Index 65 ends
  // the array as a C string.
  Squares[0] = '_';
  std::memcpy(Squares + 1, InitialPosition, 64);
  Squares[65] = '\0';
}

void TChessBrd::NewGame() {
  // The search thread reads Squares, so it is stopped before the position is rewritten.
  StopThinking();
  SetInitialPosition();
  FWhiteToMove = true;
  FCurrentMove = 1;
  FEnPassant = Square::None;
  FCastlingAllowed = AllCastling;
  // A new game starts a new history: the repetition rule must only see this game's positions.
  FHistory.clear();
  HistoryChanged();
}

void TChessBrd::StartNewGame() {
  NewGame();
  Invalidate();
  // StopThinking inside NewGame left FBusy set. Clearing it lets StartThinking, and later the
  // poll, consult an outside engine.
  FBusy = false;
  StartThinking();
}

bool TChessBrd::PlayMove(Square from, Square to) {
  StopThinking();
  // The thread is restarted whether or not DoMove accepted the move.
  const bool Result = DoMove(from, to);
  FBusy = false;
  StartThinking();
  return Result;
}

bool TChessBrd::ComputerToMove() const {
  // With both ComputerPlays flags set, every move is the computer's.
  return (FComputerPlaysWhite && FWhiteToMove) || (FComputerPlaysBlack && !FWhiteToMove);
}

void TChessBrd::StopThinking() {
  // The board's own thread is stopped for an outside engine too: it runs from the board's making
  // and could otherwise still play the move it was working out when CustomEngine was set.
  if (FThread) {
    FThread->StopFlag = true;
    // The thread's pause call suspends it. The wait serves the synchronized calls alone: a window
    // event dispatched here could run a handler that calls a writer inside this one, whose own
    // stop and restart of the thread would keep this wait from ever ending. Between rounds the
    // wait ends when a synchronized call arrives or the thread parks.
    while (!FThread->Suspended() && !FThread->Finished()) {
      // The count is read before the queued calls are served, so the wait below is measured
      // against a value taken before any signal that arrives meanwhile.
      const uint64_t Seen = ThreadSignalCount();
      CheckSynchronize();
      if (FThread->Suspended() || FThread->Finished()) break;
      WaitForThreadSignal(Seen);
    }
  }
  // FBusy stays set after the stop. Until StartNewGame or PlayMove clears it, StartThinking and
  // the poll do not ask an outside engine.
  FBusy = true;
}

void TChessBrd::StartThinking() {
  // Without an outside engine, the board's thread does the work: clearing StopFlag and resuming
  // the thread lets it run again.
  if (!CustomEngine) {
    if (FThread) {
      FThread->StopFlag = false;
      FThread->Resume();
    }
    return;
  }
  // The outside engine is asked only when the computer has the move, a handler is set and no stop
  // is in force.
  if (!ComputerToMove() || !OnCalculateMove || FBusy) return;
  Square OldSq = Square::None;
  Square NewSq = Square::None;
  // The handler writes its choice into OldSq and NewSq. Both start as None, so a handler that
  // writes nothing yields a move DoMove rejects.
  OnCalculateMove(this, OldSq, NewSq);
  // FBusy is tested again because the handler may itself have stopped thinking, for example
  // through NewGame. A rejected move is reported with the squares the handler gave.
  if (!FBusy && !DoMove(OldSq, NewSq) && OnCalculationFailed) OnCalculationFailed(this, OldSq, NewSq);
}

void TChessBrd::ThreadPaused() {
  if (!FThread) return;
  // Clearing ThinkingFlag makes Thinking report false while the thread is parked. StartThinking
  // resumes it only when no stop was asked for.
  FThread->ThinkingFlag = false;
  FThread->Suspend();
  if (!FThread->StopFlag) StartThinking();
}

// Drag and drop refuses every move while this is true.
bool TChessBrd::Thinking() const { return FThread && FThread->ThinkingFlag; }

// --- history -----------------------------------------------------------------------------------

int TChessBrd::HistoryIndex() const { return (FCurrentMove - 1) * 2 + (FWhiteToMove ? 0 : 1); }

// There is one entry per half-move: move 3 with Black to move has index (3 - 1) * 2 + 1 = 5. The
// vector grows to reach the index, and the repetition cache is dropped because the caller writes
// the entry.
MoveInfo& TChessBrd::HistoryEntry() {
  const size_t Index = static_cast<size_t>(std::max(0, HistoryIndex()));
  if (Index >= FHistory.size()) FHistory.resize(Index + 1);
  HistoryChanged();
  return FHistory[Index];
}

bool TChessBrd::IsThreefoldPosition() {
  // The result is cached until HistoryChanged clears FThreefoldKnown. IsLegalMove calls this for
  // every candidate move, many times from HasLegalMove.
  if (FThreefoldKnown) return FThreefold;
  const int Current = HistoryIndex();
  bool Result = false;
  // Only the entry for the current half-move is compared, and only once DoMove has written it.
  if (Current >= 0 && static_cast<size_t>(Current) < FHistory.size() && FHistory[static_cast<size_t>(Current)].Written) {
    const std::string& Text = FHistory[static_cast<size_t>(Current)].Position;
    int Count = 0;
    for (int i = Current - 1; i >= 0; --i) {
      const MoveInfo& E = FHistory[static_cast<size_t>(i)];
      // Positions compare by piece placement alone; the castling rights and en passant square
      // stored beside them play no part.
      if (E.Written && E.Position == Text) ++Count;
    }
    // Two earlier matches plus the current position make three occurrences.
    Result = Count >= 2;
  }
  FThreefold = Result;
  FThreefoldKnown = true;
  return Result;
}

// --- legality ----------------------------------------------------------------------------------

bool TChessBrd::IsLegalMove(Square from, Square to) {
  const int F = Ord(from), T = Ord(to);
  if (F < 1 || F > 64 || T < 1 || T > 64) return false;
  // Once the position has occurred three times no move is legal, so HasLegalMove also finds none.
  if (IsThreefoldPosition()) return false;
  const int Mover = FWhiteToMove ? 1 : 0;
  if (PieceSide(from) != Mover) return false;
  // Taking one's own piece is ruled out here for every piece type, so the movement tests need not
  // check it.
  if (PieceSide(to) == Mover) return false;
  bool Valid = true;
  switch (UpCase(Squares[F])) {
    case 'P': Valid = ValidPawnMove(from, to); break;
    case 'N': Valid = ValidKnightMove(from, to); break;
    case 'B': Valid = ValidBishopMove(from, to); break;
    case 'R': Valid = ValidRookMove(from, to); break;
    case 'Q': Valid = ValidQueenMove(from, to); break;
    case 'K': Valid = ValidKingMove(from, to); break;
    default: break;
  }
  if (!Valid) return false;
  // The move is played on a copy, en passant capture included, and rejected if it leaves the
  // mover's own king attacked.
  return FWhiteToMove ? !WhiteKingAttackedAfter(from, to) : !BlackKingAttackedAfter(from, to);
}

bool TChessBrd::ValidPawnMove(Square from, Square to) const {
  const int Side = PieceSide(from);
  const bool White = Side == 1;
  const int Forward = White ? 1 : -1;
  const int D = std::abs(FileOf(to) - FileOf(from));
  // One rank forward, a pawn may go straight only onto an empty square, and diagonally only onto
  // an enemy piece or the en passant square.
  if (RankOf(to) == RankOf(from) + Forward) {
    if (D == 0) return PieceSide(to) == -1;
    if (D == 1) return PieceSide(to) == (White ? 0 : 1) || to == FEnPassant;
    return false;
  }
  const int StartRank = White ? 2 : 7;
  if (D != 0 || RankOf(from) != StartRank || RankOf(to) != StartRank + 2 * Forward) return false;
  // The square passed over is the midpoint of the two numbers: E2 (53) to E4 (37) passes (53 + 37)
  // / 2 = 45, which is E3.
  return PieceSide(to) == -1 && PieceSide(ToSquare((Ord(from) + Ord(to)) / 2)) == -1;
}

bool TChessBrd::ValidKnightMove(Square from, Square to) const {
  const int DF = std::abs(FileOf(to) - FileOf(from));
  const int DR = std::abs(RankOf(to) - RankOf(from));
  return (DF == 2 && DR == 1) || (DF == 1 && DR == 2);
}

namespace {

// Whether a slider on from reaches to along one of the given directions.
bool SlideReaches(const TChessBrd& B, Square from, Square to, const int (&Steps)[4][2]) {
  const int F = TChessBrd::FileOf(from), R = TChessBrd::RankOf(from);
  for (const auto& St : Steps) {
    for (int d = 1; d <= 7; ++d) {
      const Square S = TChessBrd::MakeSquare(F + St[0] * d, R + St[1] * d);
      if (S == Square::None) break;
      // The target is tested before the occupancy check, so a slide may end on the first occupied
      // square it meets (a capture) but never pass it.
      if (S == to) return true;
      if (B.PieceSide(S) != -1) break;
    }
  }
  return false;
}

}  // namespace

bool TChessBrd::ValidBishopMove(Square from, Square to) const { return SlideReaches(*this, from, to, DiagonalSteps); }

bool TChessBrd::ValidRookMove(Square from, Square to) const { return SlideReaches(*this, from, to, StraightSteps); }

bool TChessBrd::ValidQueenMove(Square from, Square to) const {
  return ValidBishopMove(from, to) || ValidRookMove(from, to);
}

bool TChessBrd::ValidKingMove(Square from, Square to) const {
  // One step in any direction is a king move. Castling is accepted only for the four two-square
  // moves in the table below.
  if (std::abs(FileOf(to) - FileOf(from)) <= 1 && std::abs(RankOf(to) - RankOf(from)) <= 1) return true;

  struct Castling {
    Square From, To;
    CanStillCastle Right;
    Square Rook;
    char RookLetter;
    // Squares between king and rook that must be empty; the king side has only two, so its list is
    // padded with None.
    Square Empty[3];
    // The king's start, crossing and landing squares, none of which may be attacked.
    Square Safe[3];
  };
  static const Castling Rules[4] = {
      {Square::E1, Square::G1, CanStillCastle::WhiteKingSide, Square::H1, 'R',
       {Square::F1, Square::G1, Square::None}, {Square::E1, Square::F1, Square::G1}},
      {Square::E1, Square::C1, CanStillCastle::WhiteQueenSide, Square::A1, 'R',
       {Square::B1, Square::C1, Square::D1}, {Square::E1, Square::D1, Square::C1}},
      {Square::E8, Square::G8, CanStillCastle::BlackKingSide, Square::H8, 'r',
       {Square::F8, Square::G8, Square::None}, {Square::E8, Square::F8, Square::G8}},
      {Square::E8, Square::C8, CanStillCastle::BlackQueenSide, Square::A8, 'r',
       {Square::B8, Square::C8, Square::D8}, {Square::E8, Square::D8, Square::C8}},
  };
  for (const Castling& C : Rules) {
    if (from != C.From || to != C.To) continue;
    // The right must still be held and the rook must stand on its corner square.
    if (!(FCastlingAllowed & CastleBit(C.Right))) return false;
    if (Squares[Ord(C.Rook)] != C.RookLetter) return false;
    for (Square E : C.Empty)
      if (E != Square::None && PieceSide(E) != -1) return false;
    const bool White = C.RookLetter == 'R';
    for (Square S : C.Safe)
      if (KingAttackedAfter(White, from, S)) return false;
    return true;
  }
  return false;
}

bool TChessBrd::KingAttackedAfter(bool White, Square from, Square to) const {
  // The copy covers indices 0..64, which is all that KingAttackedOn reads.
  char Copy[65];
  std::memcpy(Copy, Squares, sizeof Copy);
  const int F = Ord(from), T = Ord(to);
  // With an off-board square nothing is moved, and the current position is tested.
  if (F < 1 || F > 64 || T < 1 || T > 64) return KingAttackedOn(Copy, White);
  const char Piece = Copy[F];
  const Square Taken = EnPassantVictim(from, to);
  // An en passant capture removes a pawn that is not on the target square. It must be cleared
  // here, or a check opened along that rank would be missed.
  if (Taken != Square::None) Copy[Ord(Taken)] = ' ';
  Copy[F] = ' ';
  Copy[T] = Piece;
  return KingAttackedOn(Copy, White);
}

Square TChessBrd::EnPassantVictim(Square from, Square to) const {
  // Only a diagonal pawn step onto the empty en passant square qualifies. For example, a White
  // pawn moving from E5 to D6 takes the Black pawn on D5.
  if (to != FEnPassant || FileOf(from) == FileOf(to) || PieceSide(to) != -1) return Square::None;
  const char Pawn = Squares[Ord(from)];
  if (Pawn == 'P' && RankOf(to) == 6) return MakeSquare(FileOf(to), 5);
  if (Pawn == 'p' && RankOf(to) == 3) return MakeSquare(FileOf(to), 4);
  return Square::None;
}

bool TChessBrd::WhiteKingAttackedAfter(Square from, Square to) const { return KingAttackedAfter(true, from, to); }

bool TChessBrd::BlackKingAttackedAfter(Square from, Square to) const { return KingAttackedAfter(false, from, to); }

// Tries every square as a target for each of the mover's pieces and stops at the first legal move.
bool TChessBrd::HasLegalMove() {
  const int Mover = FWhiteToMove ? 1 : 0;
  for (int f = 1; f <= 64; ++f) {
    if (PieceSide(ToSquare(f)) != Mover) continue;
    for (int t = 1; t <= 64; ++t)
      if (IsLegalMove(ToSquare(f), ToSquare(t))) return true;
  }
  return false;
}

// --- playing a move ----------------------------------------------------------------------------

void TChessBrd::Promote(Square s) {
  const char Upper = UpCase(FPromotionPiece);
  // The promoted piece takes its colour from the rank: a stored 'q' becomes 'Q' on rank 8 and
  // stays 'q' on rank 1.
  Squares[Ord(s)] = RankOf(s) == 8 ? Upper : static_cast<char>(Upper + 32);
}

bool TChessBrd::DoMove(Square from, Square to) {
  if (!IsLegalMove(from, to)) return false;
  struct TMoving {
    bool& Flag;
    bool Was;
    ~TMoving() { Flag = Was; }
  } Moving{FMoving, std::exchange(FMoving, true)};
  const int F = Ord(from), T = Ord(to);

  // The entry for the half-move being played records the position before the move, its castling
  // rights and en passant square, and the move itself.
  MoveInfo& Before = HistoryEntry();
  Before.Position = Position();
  Before.Castling = FCastlingAllowed;
  Before.EnPassant = FEnPassant;
  Before.FromSquare = from;
  Before.ToSquare = to;
  Before.Written = true;

  // The origin square is cleared at once so the piece does not show twice during the animation.
  RedrawSquare(from, true);
  // A move just dropped with the mouse is not animated, because the drag image already carried the
  // piece to its target.
  if (AnimateMoves && !(from == FDragFrom && to == FDragTo)) AnimateMove(from, to, AnimationDelay);

  // Found before the board changes, because the test needs the pawn still on its origin and the
  // target still empty.
  const Square Taken = EnPassantVictim(from, to);
  // Read before the overwrite; a space means nothing was taken on the target square.
  const char Captured = Squares[T];
  Squares[T] = Squares[F];
  Squares[F] = ' ';
  RedrawSquare(to);

  // The move number advances after Black's move, so White's and Black's halves of one move share a
  // number.
  if (!FWhiteToMove) ++FCurrentMove;
  FWhiteToMove = !FWhiteToMove;
  HistoryChanged();

  if (OnLegalMove) OnLegalMove(this, from, to);
  if (Captured != ' ' && OnCapture) OnCapture(this, from, to, Captured);

  const char Moved = Squares[T];
  if ((Moved == 'P' || Moved == 'p') && (RankOf(to) == 8 || RankOf(to) == 1)) {
    char NewPiece = FPromotionPiece;
    // The handler receives the last choice and may replace it.
    if (OnPromotion) OnPromotion(this, from, to, NewPiece);
    // Only a knight, bishop, rook or queen may replace the pawn; anything else keeps the last choice.
    if (IsPromotionLetter(NewPiece)) FPromotionPiece = NewPiece;
    Promote(to);
    RedrawSquare(to);
  }

  if (Taken != Square::None) {
    // For en passant, the handler receives the taken pawn, read from its own square before that
    // square is cleared.
    if (OnCapture) OnCapture(this, from, to, Squares[Ord(Taken)]);
    Squares[Ord(Taken)] = ' ';
    RedrawSquare(Taken);
  }

  FEnPassant = Square::None;
  // After a double step, the en passant square is the square passed over, the midpoint of the two
  // square numbers; every other move clears it.
  if ((Moved == 'P' && RankOf(from) == 2 && RankOf(to) == 4) || (Moved == 'p' && RankOf(from) == 7 && RankOf(to) == 5))
    FEnPassant = ToSquare((F + T) / 2);

  struct RookJump {
    char King;
    Square From, To, RookFrom, RookTo;
  };
  static const RookJump Jumps[4] = {
      {'K', Square::E1, Square::G1, Square::H1, Square::F1},
      {'K', Square::E1, Square::C1, Square::A1, Square::D1},
      {'k', Square::E8, Square::G8, Square::H8, Square::F8},
      {'k', Square::E8, Square::C8, Square::A8, Square::D8},
  };
  for (const RookJump& J : Jumps) {
    if (Moved != J.King || from != J.From || to != J.To) continue;
    // Castling is recognised by the king's two-square move alone; the rook is then set on the
    // square the king crossed.
    Squares[Ord(J.RookTo)] = J.King == 'K' ? 'R' : 'r';
    Squares[Ord(J.RookFrom)] = ' ';
    RedrawSquare(J.RookTo);
    RedrawSquare(J.RookFrom);
    if (OnCastle) OnCastle(this, from, to);
  }

  // Any move from or to a corner or king start square removes the rights that square affects, so a
  // rook captured on its corner also ends that castling.
  auto Touches = [from, to](Square S) { return from == S || to == S; };
  if (Touches(Square::A1)) FCastlingAllowed &= ~CastleBit(CanStillCastle::WhiteQueenSide);
  if (Touches(Square::H1)) FCastlingAllowed &= ~CastleBit(CanStillCastle::WhiteKingSide);
  if (Touches(Square::E1))
    FCastlingAllowed &= ~(CastleBit(CanStillCastle::WhiteKingSide) | CastleBit(CanStillCastle::WhiteQueenSide));
  if (Touches(Square::A8)) FCastlingAllowed &= ~CastleBit(CanStillCastle::BlackQueenSide);
  if (Touches(Square::H8)) FCastlingAllowed &= ~CastleBit(CanStillCastle::BlackKingSide);
  if (Touches(Square::E8))
    FCastlingAllowed &= ~(CastleBit(CanStillCastle::BlackKingSide) | CastleBit(CanStillCastle::BlackQueenSide));

  // FWhiteToMove has already been flipped, so check, mate and stalemate are tested for the side
  // that must answer.
  const bool Check = KingAttackedOn(Squares, FWhiteToMove);
  const bool Any = HasLegalMove();
  bool Draw = false;
  if (Check) {
    if (OnCheck) OnCheck(this, from, to);
    if (!Any && OnMate) OnMate(this, from, to);
  } else if (!Any) {
    if (OnStaleMate) OnStaleMate(this, from, to);
    Draw = true;
  }

  int WhiteMaterial = 0, BlackMaterial = 0;
  for (int s = 1; s <= 64; ++s) {
    const int Side = SideOf(Squares[s]);
    if (Side == 1) WhiteMaterial += MaterialValue(Squares[s]);
    if (Side == 0) BlackMaterial += MaterialValue(Squares[s]);
  }
  // Both totals must be below 5 for this draw.
  if (WhiteMaterial < 5 && BlackMaterial < 5) {
    if (OnNoMatingMaterial) OnNoMatingMaterial(this);
    Draw = true;
  }

  // A second entry, at the next half-move's index, holds the position after the move; the
  // repetition test compares it with all earlier entries.
  MoveInfo& After = HistoryEntry();
  After.Position = Position();
  After.Castling = FCastlingAllowed;
  After.EnPassant = FEnPassant;
  After.Written = true;

  if (IsThreefoldPosition()) {
    if (OnThreefoldPosition) OnThreefoldPosition(this);
    Draw = true;
  }
  // OnDraw is raised once, however many draw conditions hold.
  if (Draw && OnDraw) OnDraw(this);
  if (OnPaint) OnPaint(this);
  return true;
}

// --- properties --------------------------------------------------------------------------------

std::string TChessBrd::Position() const { return std::string(Squares + 1, 64); }

void TChessBrd::SetPosition(const std::string& Value) {
  // The search is left stopped; it runs again only when a call such as PlayMove or StartNewGame
  // starts it.
  StopThinking();
  // The keywords are compared case-insensitively. Any other string is read as up to 64 square
  // characters, in Position's order.
  const std::string Lower = LowerCase(Value);
  if (Lower == "init" || Lower == "newgame") {
    SetInitialPosition();
  } else {
    // Squares the input does not reach, or gives an unaccepted character, stay empty. The side to
    // move, castling rights and history are left as they were.
    std::memset(Squares + 1, ' ', 64);
    const size_t Count = std::min<size_t>(Value.size(), 64);
    for (size_t i = 0; i < Count && Value[i] != '\0'; ++i)
      if (std::strchr(PlaceableCharacters, Value[i])) Squares[i + 1] = Value[i];
  }
  HistoryChanged();
  Invalidate();
}

void TChessBrd::SetComputerPlaysBlack(bool Value) { SetComputerSide(FComputerPlaysBlack, Value); }

void TChessBrd::SetComputerPlaysWhite(bool Value) { SetComputerSide(FComputerPlaysWhite, Value); }

void TChessBrd::SetComputerSide(bool& Side, bool Value) {
  // During a move the thread is stopped or waits for the move's synchronized call; a stop from an
  // event handler there would wait for that very thread. Whoever lets the move run lets it go on.
  if (FMoving) {
    Side = Value;
    return;
  }
  StopThinking();
  Side = Value;
  StartThinking();
}

void TChessBrd::SetEnPassant(Square Value) {
  const int S = Ord(Value);
  // Only rank 6 (17..24, A6..H6) and rank 3 (41..48, A3..H3) can hold an en passant square. Any
  // other value, None included, is ignored.
  if (!((S >= 17 && S <= 24) || (S >= 41 && S <= 48))) return;
  StopThinking();
  FEnPassant = Value;
}

void TChessBrd::SetWhiteToMove(bool Value) {
  StopThinking();
  FWhiteToMove = Value;
  // The history index depends on the side to move, so the repetition cache is dropped.
  HistoryChanged();
}

// Depth is kept within 1..8. The field is atomic because the search thread reads it.
void TChessBrd::SetSearchDepth(int Value) { FSearchDepth = std::clamp(Value, 1, 8); }

void TChessBrd::SetThinkingPriority(TThreadPriority Value) {
  FThinkingPriority = Value;
  if (FThread) FThread->SetPriority(Value);
}

// Each bound is limited by the other, so the minimum never exceeds the maximum.
void TChessBrd::SetResizeMinSize(int Value) { FResizeMinSize = std::min(Value, FResizeMaxSize); }

void TChessBrd::SetResizeMaxSize(int Value) { FResizeMaxSize = std::max(Value, FResizeMinSize); }

void TChessBrd::SetSizeOfBorder(int Value) {
  FSizeOfBorder = Value;
  // The squares start just inside the border, so both origins follow it.
  FOriginX = FOriginY = Value;
  // Only the width is set here; Paint makes the height match.
  SetWidth(8 * FSizeOfSquare + 2 * Value);
}

void TChessBrd::SetSizeOfSquare(int Value) {
  FSizeOfSquare = Value;
  SetWidth(8 * Value + 2 * FSizeOfBorder);
}

void TChessBrd::SetBoardLines(bool Value) { FBoardLines = Value; Invalidate(); }
void TChessBrd::SetBorderBitmap(const TBitmap& Value) { FBorderBitmap = Value; Invalidate(); }
void TChessBrd::SetBorderColor(TColor Value) { FBorderColor = Value; Invalidate(); }
void TChessBrd::SetCoordFont(const TFont& Value) { FCoordFont = Value; Invalidate(); }
void TChessBrd::SetDisplayCoords(CoordSet Value) { FDisplayCoords = Value; Invalidate(); }
void TChessBrd::SetLineStyle(const TPen& Value) { FLineStyle = Value; Invalidate(); }
void TChessBrd::SetSquareColorDark(TColor Value) { FSquareColorDark = Value; Invalidate(); }
void TChessBrd::SetSquareColorLight(TColor Value) { FSquareColorLight = Value; Invalidate(); }
void TChessBrd::SetSquareDark(const TBitmap& Value) { FSquareDark = Value; Invalidate(); }
void TChessBrd::SetSquareLight(const TBitmap& Value) { FSquareLight = Value; Invalidate(); }
void TChessBrd::SetWhiteOnTop(bool Value) { FWhiteOnTop = Value; Invalidate(); }

}  // namespace zelvo
