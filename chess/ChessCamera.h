#pragma once
// The fixed points the engine's main camera moves between: the map's camera dummies and two side
// points of the game's own. After every move the camera is sent to a point of the side to move,
// optionally after a delay, and glides there while it looks below the board's centre.
#include <cstdint>
#include <vector>

#include "chess/EngineImport.h"
#include "platform/os/Classes.h"

namespace zelvo {

// Kinds of camera point.
enum TChessCameraKind : uint8_t {
  ckBlackSide = 0,
  ckWhiteSide = 1,
  ckOverview = 2,
  ckAction = 3,  // collected, never chosen
  ckBlackBuiltIn = 4,
  ckWhiteBuiltIn = 5,
};

struct TChessCamera {
  float x = 0;
  float y = 0;
  float z = 0;
  uint8_t CameraKind = 0;
};

class TChessCameraList : public TObject {
public:
  // Only the two built-in points are left.
  void Reset();
  void AddCamera(uint8_t Kind, float X, float Y, float Z);
  // Reset, then the camera points of the map just loaded, through LoadingCameraList.
  void Load();
  // The index of a point of that kind, -1 when there is none. Later matches are drawn at random.
  int32_t Pick(uint8_t Kind);
  // Sends the camera to the point Index, after ADelay seconds when that is above 0; -1 changes
  // nothing.
  void GoTo(int32_t Index, float ADelay, float AGlideTime);
  // Puts the camera on a point of that kind at once.
  void SetCurrent(uint8_t Kind);
  // Sends the camera to the side to move and announces whose turn it is.
  void GoSide(bool WhiteToMove, float ADelay, float AGlideTime);
  void GoOverview();
  // The built-in point behind the side to move.
  void SwitchSide(bool WhiteToMove);
  // One frame of the countdown and the glide.
  void Update(float DeltaTime);

  // Seconds until Pending becomes Current; 0 or less: nothing pending.
  float Delay = 0;
  // Time constant of the glide, seconds.
  float GlideTime = 0;
  TChessCamera Current;
  TChessCamera Pending;
  // In the order added.
  std::vector<TChessCamera> CameraPoints;
};

// The list that CollectCameraDummy adds to while the map's dummies are walked.
extern TChessCameraList* LoadingCameraList;

// Adds the dummy to LoadingCameraList when it is a camera point.
void CollectCameraDummy(TZelvo3DHandle Handle);

}  // namespace zelvo
