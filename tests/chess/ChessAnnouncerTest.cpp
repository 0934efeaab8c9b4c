// The announcer: which of the announcements queued between frames plays, the two-second hold, first
// blood, and the voice files chosen by the game's draws.
#include "chess/ChessAnnouncer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/chess/FakeEngineExports.h"
#include "tests/chess/ScriptedDraws.h"

namespace zelvo::test {
namespace {

// One scenario: Steps run in order on a fresh announcer, Draws feeds the results of its random
// draws, and the sounds played and the bounds asked for must match Played and Asked exactly, in
// order.
struct TCase {
  const char* Name;
  // Announcements by name; "frame" is one update of 1/60 s, "rest" lets a hold run out.
  std::vector<std::string> Steps;
  // Results are handed out front first, one to each draw the announcer makes. A comment dropped
  // during a hold still takes its draw, as the cases with Draws {0} and Asked {13} show.
  std::deque<int32_t> Draws;
  // File names under "Sounds\Announcer\".
  std::vector<std::string> Played;
  // Compared with the bounds the draws were asked for: 13 for a comment, 5 for a hit and 2 for a
  // welcome in these cases. First blood and the sides' announcements ask for none.
  std::vector<int32_t> Asked;
};

// Turns one step name into a call. An unknown name makes map::at throw std::out_of_range, which
// fails the test; the caller handles "." so it never gets here.
void Play(TChessAnnouncer& Announcer, const std::string& Step) {
  static const std::map<std::string, void (TChessAnnouncer::*)()> Announcements = {
      {"WhiteOnMove", &TChessAnnouncer::WhiteOnMove},   {"BlackOnMove", &TChessAnnouncer::BlackOnMove},
      {"Capture", &TChessAnnouncer::Capture},           {"RandomComment", &TChessAnnouncer::RandomComment},
      {"WhiteCastle", &TChessAnnouncer::WhiteCastle},   {"BlackCastle", &TChessAnnouncer::BlackCastle},
      {"QueenLost", &TChessAnnouncer::QueenLost},       {"WhiteInCheck", &TChessAnnouncer::WhiteInCheck},
      {"BlackInCheck", &TChessAnnouncer::BlackInCheck}, {"WhiteInMate", &TChessAnnouncer::WhiteInMate},
      {"BlackInMate", &TChessAnnouncer::BlackInMate},   {"Welcome", &TChessAnnouncer::Welcome},
  };
  if (Step == "frame") {
    Announcer.Update(1 / 60.0f);
  } else if (Step == "rest") {
    // 2.5 s outlasts the two-second hold, so the first update plays anything pending and runs the
    // hold down. The second update finds it run down and leaves the announcer idle, so it takes
    // any priority next.
    Announcer.Update(2.5f);
    Announcer.Update(1 / 60.0f);
  } else {
    (Announcer.*Announcements.at(Step))();
  }
}

// Priorities are compared within one frame and against a running hold. Worked case: WhiteInCheck
// plays on its frame. A RandomComment queued in the hold draws 0 but is dropped, and the later
// rest and frame play nothing, so only WhiteInCheck.wav is heard while Asked still holds 13.
TEST(ChessAnnouncer, PlaysTheMostImportantAnnouncementOfEachFrameAndHoldsItTwoSeconds) {
  const TCase Cases[] = {
      {"a new announcer takes the lowest priority", {"WhiteOnMove", "frame"}, {}, {"WhiteOnMove.wav"}, {}},
      {"a rook taken with check: only the check plays",
       {"Capture", "WhiteOnMove", "BlackInCheck", "frame", "rest"}, {}, {"BlackInCheck.wav"}, {}},
      {"two on-move announcements in a frame play once",
       {"BlackOnMove", "BlackOnMove", "frame", "BlackOnMove", "frame", "rest"}, {}, {"BlackOnMove.wav"}, {}},
      {"of equal ones the first stays", {"BlackCastle", "WhiteCastle", "frame"}, {}, {"BlackCastle.wav"}, {}},
      {"castling beats a comment", {"RandomComment", "WhiteCastle", "frame"}, {4}, {"WhiteCastle.wav"}, {13}},
      {"the mate replaces the check", {"WhiteInCheck", "WhiteInMate", "frame"}, {}, {"WhiteInMate.wav"}, {}},
      {"a comment in the hold is dropped, never played later",
       {"WhiteInCheck", "frame", "RandomComment", "frame", "rest", "frame"}, {0}, {"WhiteInCheck.wav"}, {13}},
      // The hold ends with the update that finds it run down, not before.
      {"a comment once the hold is over plays",
       {"WhiteInCheck", "frame", "rest", "RandomComment", "frame"}, {3}, {"WhiteInCheck.wav", "Move4.wav"}, {13}},
      {"after the hold an equal priority is taken",
       {"WhiteInMate", "frame", "frame", "rest", "BlackInMate", "frame"}, {}, {"WhiteInMate.wav", "BlackInMate.wav"}, {}},
      {"a comment the frame the hold runs out is dropped",
       {"QueenLost", "frame", ".", "RandomComment", "frame"}, {0}, {"QueenLost.wav"}, {13}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Clears the sounds of earlier cases, because each case compares the whole list.
    ResetFakeEngine();
    TScriptedDraws Draws(C.Draws);
    TChessAnnouncer Announcer;
    for (const std::string& Step : C.Steps) {
      if (Step == ".") {
        // Runs the hold down to exactly zero, so that the next update ends it.
        Announcer.Update(Announcer.HoldTime);
        continue;
      }
      Play(Announcer, Step);
    }
    std::vector<std::string> Expected;
    for (const std::string& File : C.Played) Expected.push_back("Sounds\\Announcer\\" + File);
    EXPECT_EQ(FakeEngine().SoundsPlayed, Expected);
    EXPECT_EQ(Draws.Asked, C.Asked);
  }
}

TEST(ChessAnnouncer, FirstBloodOncePerGameAndTheDrawsThatChooseTheFiles) {
  const TCase Cases[] = {
      {"first blood, then hits by Random(5)",
       {"Capture", "rest", "Capture", "rest", "Capture", "frame"}, {0, 4}, {"FirstBlood.wav", "Hit1.wav", "Hit5.wav"}, {5, 5}},
      {"Welcome resets first blood",
       {"Welcome", "rest", "Capture", "rest", "Welcome", "rest", "Capture", "frame"}, {0, 1},
       {"Welcome1.wav", "FirstBlood.wav", "Welcome2.wav", "FirstBlood.wav"}, {2, 2}},
      // The game calls Capture for a pawn only while first blood is not done.
      {"first blood is done even when a higher announcement drops it",
       {"WhiteInCheck", "Capture", "frame", "rest", "Capture", "frame"}, {2}, {"WhiteInCheck.wav", "Hit3.wav"}, {5}},
      {"a queen taken first leaves first blood to come",
       {"QueenLost", "rest", "Capture", "frame"}, {}, {"QueenLost.wav", "FirstBlood.wav"}, {}},
      {"comments by Random(13)",
       {"RandomComment", "rest", "RandomComment", "rest", "RandomComment", "rest", "RandomComment", "frame"},
       {0, 9, 10, 12}, {"Move1.wav", "Move10.wav", "Monkey1.wav", "Monkey3.wav"}, {13, 13, 13, 13}},
      {"the sides' announcements",
       {"WhiteOnMove", "rest", "BlackOnMove", "rest", "WhiteCastle", "rest", "BlackCastle", "rest", "WhiteInCheck",
        "rest", "BlackInCheck", "rest", "WhiteInMate", "rest", "BlackInMate", "frame"},
       {},
       {"WhiteOnMove.wav", "BlackOnMove.wav", "WhiteCastle.wav", "BlackCastle.wav", "WhiteInCheck.wav",
        "BlackInCheck.wav", "WhiteInMate.wav", "BlackInMate.wav"},
       {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetFakeEngine();
    TScriptedDraws Draws(C.Draws);
    TChessAnnouncer Announcer;
    for (const std::string& Step : C.Steps) Play(Announcer, Step);
    std::vector<std::string> Expected;
    for (const std::string& File : C.Played) Expected.push_back("Sounds\\Announcer\\" + File);
    EXPECT_EQ(FakeEngine().SoundsPlayed, Expected);
    EXPECT_EQ(Draws.Asked, C.Asked);
  }
}

// Queue takes a sound only above the current priority. A new announcer holds 0, so 0 is refused
// and 5 is taken with a two-second hold. Update(0.5) plays the pending sound and leaves 1.5 s.
// Update(1.5) brings the hold to zero but keeps priority 5, and only the next update sets -1.
// Low.wav stays pending and unplayed because no update follows it.
TEST(ChessAnnouncer, StartsAtPriorityZeroAndGoesIdleAfterTheHold) {
  ResetFakeEngine();
  TChessAnnouncer Announcer;
  EXPECT_EQ(Announcer.Priority, 0);
  Announcer.Queue("Sounds\\Nothing.wav", 0);
  EXPECT_EQ(Announcer.PendingSound, "") << "priority 0 is not above a new announcer's";
  Announcer.Queue("Sounds\\Something.wav", 5);
  EXPECT_EQ(Announcer.Priority, 5);
  EXPECT_EQ(Announcer.HoldTime, 2.0f);
  EXPECT_EQ(Announcer.PendingSound, "Sounds\\Something.wav");
  Announcer.Update(0.5f);
  EXPECT_EQ(Announcer.PendingSound, "");
  EXPECT_EQ(Announcer.HoldTime, 1.5f);
  Announcer.Update(1.5f);
  EXPECT_EQ(Announcer.Priority, 5);
  Announcer.Update(0.1f);
  EXPECT_EQ(Announcer.Priority, -1);
  Announcer.Queue("Sounds\\Low.wav", 0);
  EXPECT_EQ(Announcer.PendingSound, "Sounds\\Low.wav") << "an idle announcer takes anything";
  EXPECT_EQ(FakeEngine().SoundsPlayed, std::vector<std::string>{"Sounds\\Something.wav"});
}

}  // namespace
}  // namespace zelvo::test
