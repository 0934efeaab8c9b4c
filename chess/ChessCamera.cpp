/*
 * Keeps the camera points of a chess scene and moves the engine camera among them. Load rebuilds
 * the list from two built-in points plus the map's dummies whose ChessClass is camera, reaching
 * the list through LoadingCameraList because the dummy walk passes only a handle. GoTo and its
 * callers set Current at once, or set Pending with a Delay. Update, once per frame, counts that
 * delay down, swaps Pending in, glides the engine camera toward Current and aims it.
 */
#include "chess/ChessCamera.h"

#include <string>

#include "chess/Defs.h"
#include "chess/Game.h"
#include "chess/Main.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

// Null until the first Load. CollectCameraDummy dereferences it, so the dummy walk must come after
// Load has set it.
TChessCameraList* LoadingCameraList = nullptr;

namespace {

struct TPlayerKind {
  const char* Player;
  TChessCameraKind Kind;
};

constexpr TPlayerKind PlayerKinds[] = {
    {"black", ckBlackSide}, {"white", ckWhiteSide}, {"overview", ckOverview}, {"action", ckAction}};

// Lowercased, so the comparisons with "camera" and with the player names ignore case.
std::string DummyVar(TZelvo3DHandle Handle, const char* Name) {
  uint8_t Value[256] = {};
  Zelvo3DDummyGetVar(Value, Handle, TShortText(Name));
  return LowerCase(ShortTextToString(Value));
}

void AnnounceOnMove(bool WhiteToMove) {
  if (!MainForm || !MainForm->ChessGame || !MainForm->ChessGame->Announcer) return;
  TChessAnnouncer& Announcer = *MainForm->ChessGame->Announcer;
  if (WhiteToMove)
    Announcer.WhiteOnMove();
  else
    Announcer.BlackOnMove();
}

}  // namespace

void CollectCameraDummy(TZelvo3DHandle Handle) {
  if (DummyVar(Handle, "ChessClass") != "camera") return;
  float X = 0, Y = 0, Z = 0;
  Zelvo3DDummyGetPosition(Handle, &X, &Y, &Z);
  const std::string Player = DummyVar(Handle, "Player");
  // The names in the table differ, so a dummy adds at most one point. Any other Player value adds
  // none.
  for (const TPlayerKind& P : PlayerKinds)
    if (Player == P.Player) LoadingCameraList->AddCamera(P.Kind, X, Y, Z);
}

void TChessCameraList::Reset() {
  CameraPoints.clear();
  // These two are always the first entries after a reset, so SwitchSide finds a point even on a
  // map without camera dummies.
  AddCamera(ckBlackBuiltIn, 35, 40, -10);
  AddCamera(ckWhiteBuiltIn, 35, 40, 90);
}

void TChessCameraList::AddCamera(uint8_t Kind, float X, float Y, float Z) { CameraPoints.push_back({X, Y, Z, Kind}); }

void TChessCameraList::Load() {
  Reset();
  LoadingCameraList = this;
  Zelvo3DDummyForEach(&CollectCameraDummy);
}

int32_t TChessCameraList::Pick(uint8_t Kind) {
  int32_t Result = -1;
  // Example with two matches: the second replaces the first only when Random(3) gives 0, so the
  // first stays two times in three.
  for (size_t I = 0; I < CameraPoints.size(); ++I) {
    if (CameraPoints[I].CameraKind != Kind) continue;
    // The first match draws nothing; each later one takes over one time in three.
    if (Result == -1 || Random(3) == 0) Result = static_cast<int32_t>(I);
  }
  return Result;
}

void TChessCameraList::GoTo(int32_t Index, float ADelay, float AGlideTime) {
  if (Index == -1) return;
  // With a delay only Pending changes, so the camera keeps gliding toward the old Current until
  // Update's countdown ends.
  if (ADelay > 0)
    Pending = CameraPoints[static_cast<size_t>(Index)];
  else
    Current = CameraPoints[static_cast<size_t>(Index)];
  Delay = ADelay;
  GlideTime = AGlideTime;
}

void TChessCameraList::SetCurrent(uint8_t Kind) {
  const int32_t I = Pick(Kind);
  if (I == -1) return;
  Current = CameraPoints[static_cast<size_t>(I)];
  // Pending is matched too, so a countdown already running lands on this point rather than on an
  // older one.
  Pending = Current;
  Zelvo3DCameraSetPosition(Current.x, Current.y, Current.z);
}

void TChessCameraList::GoSide(bool WhiteToMove, float ADelay, float AGlideTime) {
  GoTo(Pick(WhiteToMove ? ckWhiteSide : ckBlackSide), ADelay, AGlideTime);
  // Announced also when the map has no point of that side.
  AnnounceOnMove(WhiteToMove);
}

void TChessCameraList::GoOverview() { GoTo(Pick(ckOverview), 0, 10.0f); }

void TChessCameraList::SwitchSide(bool WhiteToMove) {
  GoTo(Pick(WhiteToMove ? ckWhiteBuiltIn : ckBlackBuiltIn), 0, 1.0f);
}

void TChessCameraList::Update(float DeltaTime) {
  // A frame that long (a map load) would throw the camera about.
  if (DeltaTime > 1.0f) return;
  if (Delay > 0) {
    Delay -= DeltaTime;
    // Runs once per countdown, because on later frames Delay is no longer above 0.
    if (Delay <= 0) Current = Pending;
  }
  TZelvo3D_Vector P;
  Zelvo3DCameraGetPosition(&P.x, &P.y, &P.z);
  const TZelvo3D_Vector Target{Current.x, Current.y, Current.z};
  // Until the first GoTo that finds a point the glide time is 0: the camera jumps.
  if (GlideTime > 0)
    GlideToward(P, Target, GlideTime, DeltaTime);
  else
    P = Target;
  Zelvo3DCameraSetPosition(P.x, P.y, P.z);
  // Looks at a point that sinks as the camera rises: at height 40 the target is (35, -16, 35).
  Zelvo3DCameraSetTargetPoint(35, static_cast<float>(-0.4 * P.y), 35);
}

}  // namespace zelvo
