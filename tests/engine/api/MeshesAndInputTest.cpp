// A host places mesh instances and changes them through their handles while it binds actions to
// input codes and polls them after each frame, with keys and buttons pushed to the engine window
// the way the desktop delivers them.
#include <vector>

#include "ApiHost.h"
#include "MeshFields.h"
#include "engine/api/EngineMeshFunctions.h"

namespace zelvo::host {
namespace {

// What Zelvo3DInputGetInput answered; the outputs start as markers.
struct TPoll {
  int32_t Down;
  int32_t Value;
  uint8_t Pressed;
};

TPoll Poll(std::string_view Action) {
  TPoll P{-1, -7, 0xEE};
  P.Down = Zelvo3DInputGetInput(Text(Action), &P.Value, &P.Pressed);
  return P;
}

void ExpectPoll(std::string_view Action, int32_t Down, uint8_t Pressed) {
  const TPoll P = Poll(Action);
  EXPECT_EQ(P.Down, Down) << Action;
  EXPECT_EQ(P.Pressed, Pressed) << Action;
  EXPECT_EQ(P.Value, 0) << Action;
}

std::vector<void*> Walked;
void Remember(void* Handle) { Walked.push_back(Handle); }
void DeleteEach(void* Handle) {
  Walked.push_back(Handle);
  Zelvo3DMeshDelete(Handle);
}
void ClearTheScene(void* Handle) {
  Walked.push_back(Handle);
  Zelvo3DClear();
}

std::vector<void*> WalkMeshes(void (*Callback)(void*) = &Remember) {
  Walked.clear();
  Zelvo3DMeshForEach(Callback);
  return Walked;
}

std::string Texture(void* H, int32_t MaxLength, uint8_t* After = nullptr) {
  uint8_t Buffer[300];
  std::memset(Buffer, 0xEE, sizeof Buffer);
  Zelvo3DMeshGetTexture(H, Buffer, MaxLength);
  if (After) *After = Buffer[1 + Buffer[0]];
  return Read(Buffer);
}

uint8_t Visible(void* H) {
  uint8_t V = 0xEE;
  Zelvo3DMeshGetVisible(H, &V);
  return V;
}

TEST(MeshesAndInput, AHostDrivesMeshesAndPollsItsBindings) {
  Init();
  EXPECT_EQ(Zelvo3DMeshCreate(Text("Early"), Text("Meshes\\Pawn.mesh"), Text("")), nullptr);
  ASSERT_TRUE(RenderUntilIntroEnd());
  SDL_Window* Engine = FindWindow(EngineTitle);
  ASSERT_NE(Engine, nullptr);
  // The offscreen driver never focuses a window; the desktop would.
  PushWindowEvent(Engine, SDL_WINDOWEVENT_FOCUS_GAINED);
  Frame();

  const int32_t VirtualKeys[][2] = {{0x26, 200}, {0x28, 208}, {0x25, 203}, {0x27, 205},
                                    {0x20, 57},  {0x41, 30},  {0x1B, 1},   {0x07, 0}};
  for (const auto& [Key, Code] : VirtualKeys) EXPECT_EQ(Zelvo3DInputASCIItoKey(Key), Code) << Key;
  Zelvo3DInputCreateBinding(Text("Up"), 57);
  Zelvo3DInputCreateBinding(Text("Up"), Zelvo3DInputASCIItoKey(0x26));  // the same binding, moved
  Zelvo3DInputCreateBinding(Text("Select"), 57);
  Zelvo3DInputCreateBinding(Text("Click"), 2057);
  const TPoll Missing = Poll("Missing");
  EXPECT_EQ(Missing.Down, 0);
  EXPECT_EQ(Missing.Value, -7);
  EXPECT_EQ(Missing.Pressed, 0xEE);

  void* First = Zelvo3DMeshCreate(Text("Pawn"), Text("Meshes\\Pawn.mesh"), Text(""));
  void* Second = Zelvo3DMeshCreate(Text("Pawn"), Text("Meshes\\Pawn.mesh"), Text("Textures\\Stone.bmp"));
  void* Ghost = Zelvo3DMeshCreate(Text("Ghost"), Text("Meshes\\Missing.mesh"), Text("Textures\\Missing.bmp"));
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  ASSERT_NE(Ghost, nullptr);  // a mesh that cannot be loaded still gives its instance
  EXPECT_EQ(Zelvo3DMeshGetByName(Text("Pawn")), Second);
  EXPECT_EQ(Zelvo3DMeshGetByName(Text("pawn")), nullptr);
  EXPECT_EQ(WalkMeshes(), (std::vector<void*>{Ghost, Second, First}));
  Zelvo3DMeshForEach(nullptr);

  // The up arrow, held over three frames while the pawn moves.
  PushKey(Engine, true, SDL_SCANCODE_UP);
  for (int I = 0; I < 3; ++I) {
    Frame();
    ExpectPoll("Up", 1, I == 0 ? 1 : 0);
    ExpectPoll("Select", 0, 0);
    Zelvo3DMeshSetPosition(First, 0, 0, 10.0f + static_cast<float>(I));
  }
  PushKey(Engine, false, SDL_SCANCODE_UP);
  Frame();
  ExpectPoll("Up", 0, 0);

  EXPECT_EQ(Position(First), (TVec{0, 0, 12}));
  EXPECT_EQ(Scale(First), (TVec{1, 1, 1}));
  Zelvo3DMeshSetRotation(First, 0.5f, -1.25f, 3);
  Zelvo3DMeshSetScale(First, 2, 3, 4);
  EXPECT_EQ(Rotation(First), (TVec{0.5f, -1.25f, 3}));
  EXPECT_EQ(Scale(First), (TVec{2, 3, 4}));
  EXPECT_EQ(Position(Second), (TVec{0, 0, 0}));

  // Texture names, cut at the caller's maximum by its low byte; nothing written past them.
  EXPECT_EQ(Texture(First, 255), "");
  EXPECT_EQ(Texture(Second, 255), "Textures\\Stone.bmp");
  Zelvo3DMeshSetTexture(First, Text("Textures\\Stone.bmp"));
  const struct {
    int32_t MaxLength;
    const char* Expected;
  } Cuts[] = {{255, "Textures\\Stone.bmp"}, {3, "Tex"}, {256, ""}, {0, ""}, {-1, "Textures\\Stone.bmp"}, {259, "Tex"}};
  for (const auto& Cut : Cuts) {
    uint8_t After = 0;
    EXPECT_EQ(Texture(First, Cut.MaxLength, &After), Cut.Expected) << Cut.MaxLength;
    EXPECT_EQ(After, 0xEE) << Cut.MaxLength;
  }

  // Visibility by the low byte of the Boolean.
  EXPECT_EQ(Visible(First), 1);
  const int32_t Flags[][2] = {{0, 0}, {1, 1}, {256, 0}, {2, 1}, {257, 1}};
  for (const auto& [Flag, Expected] : Flags) {
    Zelvo3DMeshSetVisible(First, Flag);
    EXPECT_EQ(Visible(First), Expected) << Flag;
  }

  // The physics record: every field back as it went in, the reserved bytes neither read nor written.
  TZelvo3D_PhysicsData In{};
  std::memset(&In, 0xAB, sizeof In);
  In.Mass = 2.5f;
  In.FixedPos = 1;
  In.ColType = 0;
  In.PyX = 1;
  In.PyY = 2;
  In.PyZ = 3;
  In.PyParam2 = 0.5f;
  In.PyParam3 = 0.25f;
  Zelvo3DMeshSetPhysicsData(First, In);
  TZelvo3D_PhysicsData Out;
  std::memset(&Out, 0x11, sizeof Out);
  Zelvo3DMeshGetPhysicsData(First, &Out);
  EXPECT_EQ(Out.Mass, 2.5f);
  EXPECT_EQ(Out.FixedPos, 1);
  EXPECT_EQ(Out.ColType, 0);
  EXPECT_EQ(Out.Reserved[0], 0x11);
  EXPECT_EQ(Out.Reserved[1], 0x11);
  EXPECT_EQ((TVec{Out.PyX, Out.PyY, Out.PyZ}), (TVec{1, 2, 3}));
  EXPECT_EQ(Out.PyParam2, 0.5f);
  EXPECT_EQ(Out.PyParam3, 0.25f);
  // Collision shape 0 makes no body.
  Zelvo3DMeshSetPhysicsEnabled(First, 1);
  uint8_t HasBody = 0xEE;
  Zelvo3DMeshGetPhysicsEnabled(First, &HasBody);
  EXPECT_EQ(HasBody, 0);

  // A mouse button, and a key held while the engine window is hidden: no frame, no poll, and no
  // press left to be seen again.
  test::PushButton(Engine, SDL_MOUSEBUTTONDOWN, 0, 0);
  PushKey(Engine, true, SDL_SCANCODE_SPACE);
  Frame();
  ExpectPoll("Click", 1, 1);
  ExpectPoll("Select", 1, 1);
  SDL_HideWindow(Engine);
  Frame();
  ExpectPoll("Select", 1, 0);
  Frame();
  ExpectPoll("Select", 1, 0);
  SDL_ShowWindow(Engine);
  PushWindowEvent(Engine, SDL_WINDOWEVENT_FOCUS_GAINED);
  Frame();

  // Deleting: the lookup finds the earlier pawn again; a handle deleted before changes nothing.
  Zelvo3DMeshDelete(Second);
  EXPECT_EQ(Zelvo3DMeshGetByName(Text("Pawn")), First);
  Zelvo3DMeshDelete(Second);
  Zelvo3DMeshDelete(nullptr);
  EXPECT_EQ(WalkMeshes(), (std::vector<void*>{Ghost, First}));
  // A walk whose callback deletes every instance it is given skips none.
  EXPECT_EQ(WalkMeshes(&DeleteEach), (std::vector<void*>{Ghost, First}));
  EXPECT_TRUE(WalkMeshes().empty());
  // A walk whose callback clears the scene stops there.
  for (const char* Name : {"A", "B", "C"}) Zelvo3DMeshCreate(Text(Name), Text("Meshes\\Pawn.mesh"), Text(""));
  EXPECT_EQ(WalkMeshes(&ClearTheScene).size(), 1u);
  EXPECT_TRUE(WalkMeshes().empty());
  Frame();

  Zelvo3DInputDeleteDinding(Text("Up"));
  EXPECT_EQ(Poll("Up").Value, -7);
  EXPECT_EQ(Poll("Select").Down, 1);
  Zelvo3DInputClearAll();
  EXPECT_EQ(Poll("Select").Pressed, 0xEE);
  EXPECT_EQ(Poll("Click").Pressed, 0xEE);

  // After the stop nothing behind a handle is touched: this one points nowhere.
  void* Gone = Zelvo3DMeshCreate(Text("Last"), Text("Meshes\\Pawn.mesh"), Text(""));
  ASSERT_NE(Gone, nullptr);
  UnInit();
  void* Nowhere = reinterpret_cast<void*>(16);
  EXPECT_EQ(Zelvo3DMeshCreate(Text("Late"), Text("Meshes\\Pawn.mesh"), Text("")), nullptr);
  EXPECT_EQ(Zelvo3DMeshGetByName(Text("Last")), nullptr);
  EXPECT_EQ(Position(Nowhere), TVec{});
  EXPECT_EQ(Rotation(Nowhere), TVec{});
  EXPECT_EQ(Scale(Nowhere), TVec{});
  EXPECT_EQ(Visible(Nowhere), 0xEE);
  uint8_t Buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  Zelvo3DMeshGetTexture(Nowhere, Buffer, 3);
  EXPECT_EQ(Buffer[0], 0xEE);
  Zelvo3DMeshGetPhysicsEnabled(Nowhere, &HasBody);
  EXPECT_EQ(HasBody, 0);  // as it was
  std::memset(&Out, 0x11, sizeof Out);
  Zelvo3DMeshGetPhysicsData(Nowhere, &Out);
  EXPECT_EQ(Out.FixedPos, 0x11);
  Zelvo3DMeshSetPosition(Nowhere, 1, 2, 3);
  Zelvo3DMeshSetRotation(Nowhere, 1, 2, 3);
  Zelvo3DMeshSetScale(Nowhere, 1, 2, 3);
  Zelvo3DMeshSetTexture(Nowhere, Text("x"));
  Zelvo3DMeshSetVisible(Nowhere, 1);
  Zelvo3DMeshSetPhysicsEnabled(Nowhere, 1);
  Zelvo3DMeshSetPhysicsData(Nowhere, In);
  Zelvo3DMeshDelete(Nowhere);
  Walked.clear();
  Zelvo3DMeshForEach(&Remember);
  EXPECT_TRUE(Walked.empty());
}

}  // namespace
}  // namespace zelvo::host
