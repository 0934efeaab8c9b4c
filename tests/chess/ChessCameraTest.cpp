// Camera points: what the map's dummies give, the random pick among points of a kind, delayed and
// immediate switches, the glide of the engine camera and where it looks.
#include "chess/ChessCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chess/Game.h"
#include "chess/Main.h"
#include "tests/chess/FakeEngineExports.h"
#include "tests/chess/ScriptedDraws.h"

namespace zelvo {

// Lets gtest print a camera in failure messages; the kind goes through int because a uint8_t would
// print as a character.
void PrintTo(const TChessCamera& C, std::ostream* Out) {
  *Out << "kind " << int(C.CameraKind) << " (" << C.x << ", " << C.y << ", " << C.z << ")";
}
// Compares the kind and all three coordinates exactly, which every EXPECT_EQ on a camera or a
// vector of cameras in this file relies on.
bool operator==(const TChessCamera& A, const TChessCamera& B) {
  return A.CameraKind == B.CameraKind && A.x == B.x && A.y == B.y && A.z == B.z;
}

}  // namespace zelvo

namespace zelvo::test {

namespace {

// The two points a Reset leaves, in brace order x, y, z, kind: black at index 0 with kind 4, white
// at index 1 with kind 5.
const TChessCamera BlackBuiltIn{35, 40, -10, 4};
const TChessCamera WhiteBuiltIn{35, 40, 90, 5};

// The game's announcer, reached through the main form as the camera list does.
class ChessCamera : public ::testing::Test {
protected:
  // The fake engine is reset before anything reaches it, and the global MainForm points at this
  // form with a fresh game, so the list's announcements land in that game's announcer.
  ChessCamera() : Form(nullptr, "") {
    ResetFakeEngine();
    MainForm = &Form;
    Form.ChessGame = std::make_unique<TChessGame>();
  }
  // Clears the global so no later test reaches a destroyed form.
  ~ChessCamera() override { MainForm = nullptr; }

  TZelvo3D_Vector Camera() const { return FakeEngine().CameraPosition; }
  std::string Announced() const { return Form.ChessGame->Announcer->PendingSound; }

  TMainForm Form;
  // Only the picks with several matches draw; those tests script their own.
  TScriptedDraws NoDraws;
  TChessCameraList List;
};

// Glides multiply floats frame by frame, so positions are compared per axis within 1e-4 rather
// than exactly.
void ExpectNear(const TZelvo3D_Vector& Got, const TZelvo3D_Vector& Expected) {
  EXPECT_NEAR(Got.x, Expected.x, 1e-4);
  EXPECT_NEAR(Got.y, Expected.y, 1e-4);
  EXPECT_NEAR(Got.z, Expected.z, 1e-4);
}

TZelvo3D_Vector At(const TChessCamera& C) { return {C.x, C.y, C.z}; }
// Point a Fraction of the way along the straight line; from (10, 30, 80) to (60, 50, 0) at 0.25 it
// gives (22.5, 35, 60).
TZelvo3D_Vector Between(const TChessCamera& From, const TChessCamera& To, float Fraction) {
  return {From.x + (To.x - From.x) * Fraction, From.y + (To.y - From.y) * Fraction,
          From.z + (To.z - From.z) * Fraction};
}

TEST_F(ChessCamera, CameraDummiesOfAnyLetterCaseGiveTheirKindsAfterTheBuiltInPointsInReverseMapOrder) {
  struct TDummy {
    std::map<std::string, std::string> Vars;
    int Kind;  // -1: no camera point
  };
  // Letter case of both the class and the player value is ignored, giving black 0, white 1,
  // overview 2 and action 3; an unknown player, a missing key, another class or a near miss such
  // as cameras gives no point.
  const TDummy Dummies[] = {
      {{{"ChessClass", "camera"}, {"Player", "black"}}, 0},
      {{{"ChessClass", "Camera"}, {"Player", "WHITE"}}, 1},
      {{{"ChessClass", "CAMERA"}, {"Player", "Overview"}}, 2},
      {{{"ChessClass", "camera"}, {"Player", "action"}}, 3},
      {{{"ChessClass", "camera"}, {"Player", "red"}}, -1},
      {{{"ChessClass", "camera"}}, -1},
      {{{"ChessClass", "light"}, {"Player", "white"}}, -1},
      {{{"Player", "white"}}, -1},
      {{{"ChessClass", "cameras"}, {"Player", "white"}}, -1},
      {{{"Engine.Class", "SkyboxInfo"}}, -1},
  };
  std::vector<TChessCamera> Expected{BlackBuiltIn, WhiteBuiltIn};
  // Counting down with I-- > 0 visits 9 to 0 without wrapping the unsigned index.
  for (size_t I = std::size(Dummies); I-- > 0;)
    if (Dummies[I].Kind >= 0) Expected.push_back({float(I), float(I) * 2, float(I) * -3, uint8_t(Dummies[I].Kind)});
  for (size_t I = 0; I < std::size(Dummies); ++I)
    FakeEngine().AddDummy({float(I), float(I) * 2, float(I) * -3}, Dummies[I].Vars);

  List.Load();
  // Load leaves the global LoadingCameraList pointing at the list it fills.
  EXPECT_EQ(LoadingCameraList, &List);
  EXPECT_EQ(List.CameraPoints, Expected);
  List.Load();
  EXPECT_EQ(List.CameraPoints, Expected) << "a load starts from the built-in points again";
  List.Reset();
  EXPECT_EQ(List.CameraPoints, (std::vector<TChessCamera>{BlackBuiltIn, WhiteBuiltIn}));
}

TEST_F(ChessCamera, PickDrawsOnlyFromTheSecondMatchOnAndGivesMinusOneForAKindWithoutPoints) {
  List.Reset();
  // After Reset the built-ins hold indexes 0 and 1, so these land at 2 to 6, putting kind 1 at 2,
  // 4 and 5.
  for (const uint8_t Kind : {1, 0, 1, 1, 2}) List.AddCamera(Kind, 0, 0, 0);
  struct TCase {
    uint8_t Kind;
    std::deque<int32_t> Draws;
    int32_t Index;
  };
  // The first match is kept without a draw, and each later match replaces the pick when its draw
  // is 0: draws 1, 2 keep 2; 0, 1 take 4 and keep it; 2, 0 end at 5. Kinds with one match (0 at 3,
  // 2 at 6, 5 the built-in white at 1) draw nothing, and kind 3 has none.
  const TCase Cases[] = {
      {1, {1, 2}, 2}, {1, {0, 1}, 4}, {1, {0, 0}, 5}, {1, {2, 0}, 5},
      {0, {}, 3},     {2, {}, 6},     {3, {}, -1},    {5, {}, 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(C.Kind) << ", draws " << C.Draws.size());
    TScriptedDraws Draws(C.Draws);
    EXPECT_EQ(List.Pick(C.Kind), C.Index);
    // Every draw here is asked with 3, which equals the number of kind-1 points.
    EXPECT_EQ(Draws.Asked, std::vector<int32_t>(C.Draws.size(), 3));
  }
}

TEST_F(ChessCamera, ADelayedSwitchGlidesToTheOldPointForItsDelayThenTurnsAndAnnouncesTheSide) {
  List.Reset();
  const TChessCamera White{10, 30, 80, 1}, Black{60, 50, 0, 0};
  List.AddCamera(1, White.x, White.y, White.z);
  List.AddCamera(0, Black.x, Black.y, Black.z);
  // SetCurrent takes a kind and places the engine camera on its point at once, with no glide.
  List.SetCurrent(1);
  ExpectNear(Camera(), At(White));

  // Going to the black side with a delay of 1 s and a glide time of 1 s announces at once but only
  // queues Black as Pending.
  List.GoSide(false, 1.0f, 1.0f);
  EXPECT_EQ(Announced(), "Sounds\\Announcer\\BlackOnMove.wav");
  EXPECT_EQ(List.Current, White);
  EXPECT_EQ(List.Pending, Black);
  // Three frames of 0.25 s leave 0.25 s of delay, so the camera holds at White.
  for (int Frame = 0; Frame < 3; ++Frame) {
    List.Update(0.25f);
    ExpectNear(Camera(), At(White));
  }
  // The delay runs out in this frame, which already glides a quarter of the way.
  List.Update(0.25f);
  EXPECT_EQ(List.Current, Black);
  ExpectNear(Camera(), Between(White, Black, 0.25f));
  // Each frame covers dt / GlideTime of the distance left: a quarter, then a quarter of the
  // remaining three quarters, leaving 0.75 × 0.75 = 0.5625 to go.
  List.Update(0.25f);
  ExpectNear(Camera(), Between(White, Black, 1 - 0.75f * 0.75f));
}

TEST_F(ChessCamera, ASwitchWithoutDelayCancelsThePendingOneAndAKindWithoutPointsChangesNothing) {
  List.Reset();
  const TChessCamera White{10, 30, 80, 1}, Black{60, 50, 0, 0}, Overview{0, 70, 0, 2};
  List.AddCamera(1, White.x, White.y, White.z);
  List.AddCamera(0, Black.x, Black.y, Black.z);
  List.AddCamera(2, Overview.x, Overview.y, Overview.z);
  List.SetCurrent(1);
  List.GoSide(false, 1.0f, 1.0f);

  // Kind -1 has no point, so the call leaves the pending switch and its times untouched.
  List.GoTo(-1, 0, 5.0f);
  EXPECT_EQ(List.Delay, 1.0f) << "the pending switch goes on";
  EXPECT_EQ(List.GlideTime, 1.0f);
  EXPECT_EQ(List.Current, White);

  // The overview switch has no delay and a glide time of 10 s, so each 0.25 s frame covers 0.025
  // of the rest, and eight frames leave 0.975^8 of the way to go.
  List.GoOverview();
  EXPECT_EQ(List.Delay, 0);
  EXPECT_EQ(List.GlideTime, 10.0f);
  for (int Frame = 0; Frame < 8; ++Frame) List.Update(0.25f);
  // Eight frames run 2 s, past the cancelled 1 s delay, yet the camera never turned to Black.
  EXPECT_EQ(List.Current, Overview) << "the cancelled switch never comes";
  ExpectNear(Camera(), Between(White, Overview, 1 - std::pow(1 - 0.025f, 8.0f)));

  // SwitchSide goes to the built-in points of kinds 5 and 4, not to the added white and black
  // points of kinds 1 and 0.
  List.SwitchSide(true);
  EXPECT_EQ(List.Current, WhiteBuiltIn);
  EXPECT_EQ(List.GlideTime, 1.0f);
  List.SwitchSide(false);
  EXPECT_EQ(List.Current, BlackBuiltIn);
}

TEST_F(ChessCamera, WithoutPointsOfTheSideTheCameraStaysButTheTurnIsAnnounced) {
  List.Reset();
  // Kind 4 is the built-in black point; kind 2 has no point after Reset, so no placement follows.
  List.SetCurrent(4);
  const int Placed = FakeEngine().CameraSetPositionCalls;
  List.SetCurrent(2);
  EXPECT_EQ(FakeEngine().CameraSetPositionCalls, Placed) << "no overview point";
  List.GoSide(true, 0, 2.0f);
  EXPECT_EQ(Announced(), "Sounds\\Announcer\\WhiteOnMove.wav");
  EXPECT_EQ(List.Current, BlackBuiltIn);
  EXPECT_EQ(List.GlideTime, 0) << "SetCurrent sets no glide time, and no GoTo found a point";
}

TEST_F(ChessCamera, AFrameOverASecondChangesNothingAndTheCameraLooksBelowTheBoardsCentre) {
  List.Reset();
  List.AddCamera(1, 10, 30, 80);
  List.SetCurrent(5);
  List.GoSide(true, 1.0f, 1.0f);
  FakeEngine().CameraTarget = {-1, -1, -1};
  const int Placed = FakeEngine().CameraSetPositionCalls;
  // A frame longer than a second is skipped whole: no delay runs down, no placement happens and
  // the look target stays.
  List.Update(1.5f);
  EXPECT_EQ(List.Delay, 1.0f);
  EXPECT_EQ(FakeEngine().CameraSetPositionCalls, Placed);
  EXPECT_EQ(FakeEngine().CameraTarget, (TZelvo3D_Vector{-1, -1, -1}));

  List.Update(0.5f);
  EXPECT_EQ(List.Delay, 0.5f) << "the next normal frame goes on";
  // The camera already sits on the built-in white point SetCurrent gave it, since the switch still
  // has 0.5 s of delay.
  ExpectNear(Camera(), At(WhiteBuiltIn));
  // The camera looks at the board's centre x and z of 35, at a depth of -0.4 times its own height:
  // 40 gives -16, 25 gives -10.
  EXPECT_EQ(FakeEngine().CameraTarget, (TZelvo3D_Vector{35, -16, 35})) << "a camera 40 high";

  // Kind 0 has no point here, so nothing changes; the hand-placed height of 25 then sets the
  // target in a frame of zero length that moves nothing.
  List.GoTo(0, 0, 1.0f);
  Zelvo3DCameraSetPosition(35, 25, -10);
  List.Update(0);
  EXPECT_EQ(FakeEngine().CameraTarget, (TZelvo3D_Vector{35, -10, 35})) << "a camera 25 high";
}

TEST_F(ChessCamera, AGlideTimeOfZeroJumpsToTheCurrentPoint) {
  List.Reset();
  // SetCurrent sets no glide time, so after Reset it stays 0.
  List.SetCurrent(4);
  Zelvo3DCameraSetPosition(1, 2, 3);
  // With a glide time of 0 the frame jumps exactly onto the point, overriding the hand-placed
  // camera.
  List.Update(0.1f);
  EXPECT_EQ(Camera(), At(BlackBuiltIn));
  EXPECT_EQ(FakeEngine().CameraTarget, (TZelvo3D_Vector{35, -16, 35}));
}

}  // namespace
}  // namespace zelvo::test
