/*
 * Checks interface components on their own: hit testing, window dragging, name-based child
 * operations, click callbacks, and how panels, buttons, images and labels draw. Add builds a
 * component, initializes it and hands it to a parent, which owns it from then on. TTree uses Add
 * to build a fixed tree in 0 to 100 coordinates with no engine behind it. The draw tests start an
 * engine, draw a desktop tree in one frame through DrawnFrame, and read the pixels back. The host
 * callback is a plain function pointer, so Record and its globals carry what the callback saw out
 * to the test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GUIFixture.h"
#include "engine/core/Zelvo3DCamera.h"
#include "engine/services/Zelvo3DFont.h"
#include "engine/services/Zelvo3DGUI.h"
#include "engine/services/Zelvo3DGUIComponents.h"

namespace zelvo::test {
namespace {

template <class TKind>
TKind* Add(TZelvo3D_GUIPanel& Parent, const std::string& Name, float X, float Y, float Width, float Height) {
  // Initialize runs before the parent takes the component; the returned pointer stays valid only
  // while the parent keeps the child.
  auto Made = std::make_unique<TKind>(Name, X, Y, Width, Height);
  Made->Initialize();
  // AddChild returns a base pointer, which is cast back to the kind that was made.
  return static_cast<TKind*>(Parent.AddChild(std::move(Made)));
}

// The desktop with window "W" at (20, 10) of 60 x 50, holding button "B" at (10, 10) of 20 x 10 and
// a hidden image "H" over part of it; window "Top", added later, overlaps the corner of "W".
struct TTree {
  TTree() {
    Desktop.Initialize();
    Window = Add<TZelvo3D_GUIPanel>(Desktop, "W", 20, 10, 60, 50);
    Button = Add<TZelvo3D_GUIButton>(*Window, "B", 10, 10, 20, 10);
    // "H" sits at 35 to 40 across and 22 to 27 down on the screen, over part of the button, and
    // comes after it among the children.
    Add<TZelvo3D_GUIImage>(*Window, "H", 15, 12, 5, 5)->Visible = false;
    // "Top" covers 70 to 90 and 50 to 70, which overlaps the bottom-right corner of "W" (20 to 80,
    // 10 to 60).
    Add<TZelvo3D_GUIPanel>(Desktop, "Top", 70, 50, 20, 20);
  }
  std::string HitAt(TZelvo3D_GUIMouseEvent Kind, float X, float Y) {
    // The desktop is hit-tested inside the full 0 to 100 square.
    TZelvo3D_GUIComponent* Hit = Desktop.HitTest(Kind, {0, 0, 100, 100}, X, Y);
    return Hit ? Hit->Name : "none";
  }
  // Desktop is built by its initializer before the constructor body fills the tree; Window and
  // Button point into it and die with it.
  TZelvo3D_GUIPanel Desktop{"$Desktop", 0, 0, 100, 100};
  TZelvo3D_GUIPanel* Window;
  TZelvo3D_GUIButton* Button;
};

struct THitCase {
  float X, Y;
  const char* Hit;
};

TEST(GUIComponents, HitTestsFindTheDeepestAndLatestComponentEdgesIncluded) {
  TTree T;
  // The button spans 30 to 50 across and 20 to 30 down with both edges included, so (50, 30) hits
  // it and (50.01, 30) falls back to "W". Hidden "H" still wins at (36, 23) as the later child,
  // (100, 100) still hits the desktop's edge, and (-1, 50) hits nothing.
  const THitCase Cases[] = {
      {5, 5, "$Desktop"},  {25, 15, "W"},       {30, 20, "B"},  // the button's top-left corner
      {50, 30, "B"},       {50.01f, 30, "W"},   {36, 23, "H"},  // hidden, later: still hit
      {75, 55, "Top"},     {79.9f, 45, "W"},    {95, 95, "$Desktop"},
      {-1, 50, "none"},    {100, 100, "$Desktop"},
  };
  for (const THitCase& Case : Cases) EXPECT_EQ(T.HitAt(gmMove, Case.X, Case.Y), Case.Hit) << Case.X << ", " << Case.Y;
}

TEST(GUIComponents, ADraggableWindowDragsFromAPressOnItselfUntilTheRelease) {
  TTree T;
  T.Window->Draggable = true;
  // A press on the button goes to the button, so the window does not start dragging.
  T.HitAt(gmDown, 40, 25);  // on the button: no drag
  EXPECT_FALSE(T.Window->Dragging);
  EXPECT_EQ(T.HitAt(gmDown, 25, 15), "W");
  EXPECT_TRUE(T.Window->Dragging);
  // Drag places the window at its start plus the pointer's move since the press: (20, 10) + (36 -
  // 25, 22 - 15) = (31, 17); the earlier Drag call adds nothing of its own.
  T.Window->Drag(35, 20);
  T.Window->Drag(36, 22);
  EXPECT_FLOAT_EQ(T.Window->X, 31);
  EXPECT_FLOAT_EQ(T.Window->Y, 17);
  // Children move with the window, so the button now spans 41 to 61 and 27 to 37.
  EXPECT_EQ(T.HitAt(gmMove, 40, 28), "W");  // the button moved with its window: now at 41..61
  EXPECT_EQ(T.HitAt(gmMove, 45, 30), "B");
  T.HitAt(gmUp, 35, 20);
  EXPECT_FALSE(T.Window->Dragging);
  T.Window->Draggable = false;
  // With Draggable off and no drag running, Drag leaves X unchanged.
  T.Window->Drag(80, 80);
  EXPECT_FLOAT_EQ(T.Window->X, 31);
}

TEST(GUIComponents, ChildOperationsActOnTheLastChildOfTheNameOrOnThePanel) {
  TTree T;
  // A label with the button's name, added later, is the one that the name-based operations reach.
  TZelvo3D_GUILabel* Later = Add<TZelvo3D_GUILabel>(*T.Window, "B", 0, 0, 0, 0);
  T.Window->Caption = "window";
  T.Window->SetChildText("B", "later");
  EXPECT_EQ(Later->Caption, "later");
  EXPECT_EQ(T.Button->Caption, "");
  EXPECT_EQ(T.Window->FindChild("B"), Later);
  // Names are matched case-sensitively.
  EXPECT_EQ(T.Window->IndexOfChild("b"), -1);
  // For an unknown name, GetChildText gives the panel's own caption and SetChildVisible hides the
  // panel itself.
  EXPECT_EQ(T.Window->GetChildText("nobody"), "window");
  T.Window->SetChildVisible("nobody", false);
  EXPECT_FALSE(T.Window->Visible);
  EXPECT_TRUE(T.Window->GetChildVisible("H") == false);
  T.Window->SetChildFont("B", 2, 5.5f, 1);
  EXPECT_EQ(Later->Font, 2);
  EXPECT_FLOAT_EQ(Later->TextSize, 5.5f);
  EXPECT_EQ(Later->Align, 1);
  // The button keeps its defaults: font 0, size 3 and align 3.
  EXPECT_EQ(T.Button->Font, 0);
  EXPECT_FLOAT_EQ(T.Button->TextSize, 3.0f);
  EXPECT_EQ(T.Button->Align, 3);
}

// Record's state is global because the callback is a bare function pointer.
std::vector<std::string> Called;
bool CheckedWhenCalled = false;
TZelvo3D_GUICheckbox* Box = nullptr;
void Record(const uint8_t* Name) {
  // The name arrives length-prefixed: byte 0 holds the count and the characters follow.
  Called.emplace_back(reinterpret_cast<const char*>(Name + 1), Name[0]);
  // Box is read at call time, so the test sees the checkbox state the host saw.
  CheckedWhenCalled = Box && Box->Checked;
}

TEST(GUIComponents, AClickRunsOnClickThenTheEnabledHostCallbackWithTheNameCutTo255) {
  Called.clear();
  // A 300-character name is longer than a length byte can count, so the callback gets only the
  // first 255.
  TZelvo3D_GUIButton Button(std::string(300, 'n'), 0, 0, 1, 1);
  std::vector<int> Kinds;
  Button.OnClick = [&](TZelvo3D_GUIComponent* Sender, uint8_t Kind) {
    EXPECT_EQ(Sender, &Button);
    EXPECT_TRUE(Called.empty());  // before the host's callback
    Kinds.push_back(Kind);
  };
  Button.Callback = &Record;
  // The host callback stays silent while CallbackEnabled is false.
  Button.Click(3);
  EXPECT_TRUE(Called.empty());  // not enabled
  Button.CallbackEnabled = true;
  Button.Visible = Button.Enabled = false;  // neither is looked at
  Called.clear();
  Kinds.clear();
  Button.Click(3);
  EXPECT_EQ(Kinds, std::vector<int>{3});
  EXPECT_EQ(Called, std::vector<std::string>{std::string(255, 'n')});

  TZelvo3D_GUICheckbox Check("C", 0, 0, 1, 1);
  Box = &Check;
  Check.ToggleOnClick = true;
  Check.Callback = &Record;
  Check.CallbackEnabled = true;
  // Initialize runs after the toggle and callback fields are set.
  Check.Initialize();
  Check.Click(3);
  EXPECT_TRUE(Check.Checked);
  EXPECT_TRUE(CheckedWhenCalled);  // flipped before the host hears of it
  Check.Click(3);
  EXPECT_FALSE(Check.Checked);
  // Reset because Check goes out of scope and Record reads through Box.
  Box = nullptr;
}

class GUIComponentsDrawTest : public GUITest {
protected:
  // A frame with the tree drawn under the interface's camera.
  TPicture DrawnFrame(TZelvo3D_Engine& E, TZelvo3D_GUIPanel& Desktop) {
    TPicture Picture{W, H, {}};
    if (!E.BeginFrame()) return Picture;
    E.Update(0.02f);
    TZelvo3D_Camera Camera;
    Camera.Apply(E.Screen);
    Camera.ApplyProjection(E.Screen);
    // The tree is drawn with the full 0 to 100 square as the desktop's parent rectangle.
    Desktop.Draw({0, 0, 100, 100});
    gpu::PSurface Surface;
    E.Screen->Device()->GetBackBuffer(Surface);
    if (Surface) Picture.Pixels = Surface->ReadPixels();
    E.EndFrame();
    return Picture;
  }
  // Text pixels in a band of rows (percent of the screen) across the width of a button at 10..50 %.
  static int LitAcrossButton(const TPicture& P, float Top, float Bottom) {
    int Count = 0;
    // Percent rows map to pixel rows by truncation, with both ends included; the columns cover 10
    // to 50 % of the width. A red channel above 160 can only come from text, since the grey
    // texture stays at 96.
    for (int Y = static_cast<int>(Top * H / 100); Y <= static_cast<int>(Bottom * H / 100); ++Y)
      for (int X = 10 * W / 100; X < 50 * W / 100; ++X) Count += P.At(X, Y).r > 160;
    return Count;
  }
};

// Colours of the bitmaps with the same names in the test data.
constexpr TRgb Grey{96, 96, 96}, Yellow{255, 255, 0}, Green{0, 255, 0}, Cream{255, 255, 128};

TEST_F(GUIComponentsDrawTest, ComponentsDrawTheirStatesTexturesFromTheirParentsOrigin) {
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_GUIPanel Desktop("$Desktop", 0, 0, 100, 100);
  Desktop.Initialize();
  auto Window = std::make_unique<TZelvo3D_GUIPanel>("W", 10, 10, 50, 50);
  Window->TextureName = "Grey.bmp";
  Window->Initialize();
  auto* W1 = static_cast<TZelvo3D_GUIPanel*>(Desktop.AddChild(std::move(Window)));
  auto Made = std::make_unique<TZelvo3D_GUIButton>("B", 10, 10, 20, 20);  // at 20..40 on the screen
  Made->TextureName = "Yellow.bmp";
  Made->TextureOverName = "Green.bmp";
  Made->TextureDisabledName = "Cream.bmp";
  Made->Initialize();
  auto* Button = W1->AddChild(std::move(Made));
  // A window without a texture places its children from the screen's corner.
  auto* Bare = Add<TZelvo3D_GUIPanel>(Desktop, "Bare", 60, 60, 30, 30);
  // Its (70, 5) is measured from the screen's corner, so the cream image lies at 70 to 80 and 5 to
  // 15, which is checked at (75, 10).
  auto Image = std::make_unique<TZelvo3D_GUIImage>("I", 70, 5, 10, 10);
  Image->TextureName = Image->TextureOverName = "Cream.bmp";
  Image->Initialize();
  Bare->AddChild(std::move(Image));
  TZelvo3D_GUILabel* Label = Add<TZelvo3D_GUILabel>(Desktop, "L", 70, 40, 0, 0);
  Label->Caption = "MMM";
  Label->TextSize = 10;
  Label->Align = 0;

  TPicture P = DrawnFrame(E, Desktop);
  EXPECT_TRUE(Near(AtPercent(P, 15, 15), Grey));
  EXPECT_TRUE(Near(AtPercent(P, 30, 30), Yellow));
  EXPECT_TRUE(Near(AtPercent(P, 75, 10), Cream));
  EXPECT_TRUE(Near(AtPercent(P, 75, 75), Black));  // the bare window itself
  int Lit = 0;
  // Counts lit pixels on one pixel row through the label's caption.
  for (int X = 112; X < 150; ++X) Lit += P.At(X, 54).r > 128;
  EXPECT_GT(Lit, 5);  // the label's caption, in the default font

  // Hovering the button switches it to its over texture.
  E.GUI->Hovered = Button;
  // Font -1 names no font, and the caption then draws nothing.
  Label->Font = -1;
  P = DrawnFrame(E, Desktop);
  EXPECT_TRUE(Near(AtPercent(P, 30, 30), Green));
  Lit = 0;
  for (int X = 112; X < 150; ++X) Lit += P.At(X, 54).r > 128;
  EXPECT_EQ(Lit, 0);

  // A disabled button shows its disabled texture even while hovered.
  Button->Enabled = false;
  EXPECT_TRUE(Near(AtPercent(DrawnFrame(E, Desktop), 30, 30), Cream));
  // Once hidden, the button leaves the window's grey showing.
  Button->Visible = false;
  EXPECT_TRUE(Near(AtPercent(DrawnFrame(E, Desktop), 30, 30), Grey));
  // Reset because Hovered points into the local tree, which is destroyed when the test ends.
  E.GUI->Hovered = nullptr;
}

TEST_F(GUIComponentsDrawTest, AComponentWhoseImageFileDoesNotDecodeShowsNothingAsAMissingOne) {
  // Bytes that no image decoder reads.
  Data.Write("Broken.bmp", "not a picture");
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_GUIPanel Desktop("$Desktop", 0, 0, 100, 100);
  Desktop.Initialize();
  auto* Window = Add<TZelvo3D_GUIPanel>(Desktop, "W", 10, 10, 50, 50);
  Window->TextureName = "Broken.bmp";
  Window->Initialize();
  // Placed inside the window whose texture failed, so its position still comes from that window.
  auto* Yellowed = Add<TZelvo3D_GUIButton>(*Window, "B", 10, 10, 20, 20);
  Yellowed->TextureName = "Yellow.bmp";
  Yellowed->Initialize();
  // Drawn right after the yellow button, it used to show its texture.
  auto* After = Add<TZelvo3D_GUIButton>(Desktop, "C", 70, 70, 10, 10);
  After->TextureName = "Broken.bmp";
  After->Initialize();
  // The file that failed still gets a texture entry, and the check at (75, 75) shows that this
  // entry draws nothing.
  ASSERT_GE(After->TextureIndex, 0);
  const TPicture P = DrawnFrame(E, Desktop);
  EXPECT_TRUE(Near(AtPercent(P, 15, 15), Black));
  EXPECT_TRUE(Near(AtPercent(P, 30, 30), Yellow));  // still placed from its window
  EXPECT_TRUE(Near(AtPercent(P, 75, 75), Black));
}

TEST_F(GUIComponentsDrawTest, AButtonsCaptionStandsInTheMiddleOfTheButton) {
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_GUIPanel Desktop("$Desktop", 0, 0, 100, 100);
  Desktop.Initialize();
  // Spans 10 to 50 across and 50 to 70 down, so its middle row is 60.
  TZelvo3D_GUIButton* Button = Add<TZelvo3D_GUIButton>(Desktop, "B", 10, 50, 40, 20);  // 50..70 high
  Button->TextureName = "Grey.bmp";
  Button->Initialize();
  Button->Caption = "MMM";
  Button->TextSize = 8;
  const TPicture P = DrawnFrame(E, Desktop);
  EXPECT_TRUE(Near(AtPercent(P, 15, 52), Grey));
  // Rows 58 to 62 straddle that middle, while rows 71 to 75 lie just under the button.
  EXPECT_GT(LitAcrossButton(P, 58, 62), 5) << "no caption in the middle";
  EXPECT_EQ(LitAcrossButton(P, 71, 75), 0) << "the caption hangs below the button";
}

TEST_F(GUIComponentsDrawTest, AButtonsCaptionInADamagedFontFileIsDrawnInTheDefaultFont) {
  std::ifstream In(ZELVO_DATA_DIR "/Font/Chess.zft", std::ios::binary);
  const std::string Whole{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(Whole.empty());
  // Each noise byte comes from its index alone, so every run writes the same file.
  std::string Noise(4096, '\0');
  for (size_t I = 0; I < Noise.size(); ++I) Noise[I] = static_cast<char>(I * 2654435761u >> 24);
  const struct {
    const char* What;
    std::string File;
  } Cases[] = {{"random bytes", Noise}, {"cut to half", Whole.substr(0, Whole.size() / 2)}};
  TZelvo3D_Engine& E = StartedInData();
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    Data.Write("Font/Chess.zft", Case.File);
    E.GUI->Clear();  // the default font alone, the file read anew
    TZelvo3D_GUIPanel Desktop("$Desktop", 0, 0, 100, 100);
    Desktop.Initialize();
    TZelvo3D_GUIButton* Button = Add<TZelvo3D_GUIButton>(Desktop, "B", 10, 50, 40, 20);
    Button->TextureName = "Grey.bmp";
    Button->Initialize();
    Button->Caption = "Game";
    Button->TextSize = 8;
    // The damaged file still takes index 1 behind the default font but is not Ready, so the
    // caption must come out in the default font.
    Button->Font = E.GUI->Fonts->FindOrLoad("Font\\Chess.zft");
    ASSERT_EQ(Button->Font, 1);
    EXPECT_FALSE(E.GUI->Fonts->Items(1)->Ready);
    // Rows 56 to 64 around the button's middle row, 60.
    EXPECT_GT(LitAcrossButton(DrawnFrame(E, Desktop), 56, 64), 5) << "a blank button";
  }
}

}  // namespace
}  // namespace zelvo::test
