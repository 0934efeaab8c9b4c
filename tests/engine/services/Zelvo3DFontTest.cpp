/*
 * Exercises the font list over a started engine: fonts baked from a system font, fonts read from
 * text font files, drawing text with an alignment, and what a broken, missing or remade font
 * leaves behind. FontFile builds a small font file as text. FrameWith renders one frame around a
 * drawing call and reads the back buffer back. The assertions either compare pixel colours at
 * percent positions or inspect the font's fields. Fonts are addressed by their index in a
 * TZelvo3D_FontList, which registers its glyph textures in the engine's texture list, so each test
 * makes its own list over E.Textures.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <filesystem>
#include <functional>
#include <string>

#include "GUIFixture.h"
#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DTexture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelUtils.h"
#include "engine/services/Zelvo3DFont.h"
#include "engine/services/Zelvo3DGUI.h"

#ifdef __SANITIZE_ADDRESS__
// Declared only when the address sanitizer is built in, since its runtime supplies it; HeapInUse
// reads it in place of mallinfo2.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zelvo::test {
namespace {

// Colours that the test font's "A" and "B" are matched against in drawn frames.
constexpr TRgb Red{255, 0, 0};
constexpr TRgb Lime{0, 255, 0};

// A font file whose "A" is the red left half of a 4 x 2 texture and "B" the green right half,
// both as wide as high; Glyphs adds lines to the glyph section after "B".
std::string FontFile(const std::string& Glyphs = "", const std::string& TextureWidth = "4") {
  // The loop writes one empty "uv1=0" entry for each code below 'A', which is 65 entries for codes
  // 0 to 64, so the two real entries fall on 'A' and 'B'; entries are counted by their uv1 lines.
  std::string Text = "{?FONT\ncharset=AB\n";
  for (int Code = 0; Code < 'A'; ++Code) Text += "uv1=0\n";
  // Values are in hundred-thousandths: uv3=50000 ends "A" at half the texture, and aspect=100000
  // makes it as wide as high, which is why TextWidth("ABC", 10) comes to 10 + 10 = 20.
  Text += "uv1=0\nuv2=0\nuv3=50000\nuv4=100000\nwidth=100000\naspect=100000\n";
  Text += "uv1=50000\nuv2=0\nuv3=100000\nuv4=100000\naspect=100000\n" + Glyphs + "END}\n";
  // TextureWidth is spliced in as text so that cases can write "four", "0" or "4096"; the two col
  // lines give 2 rows of 4 texels, the 8 texels the oversized case reports.
  Text += "{?TEXTURE\nname=Font\\Test-Glyphs\nalphachannel=true\nwidth=" + TextureWidth + "\nheight=2\ndata=1\n";
  Text += "col=FF0000FFFF0000FF00FF00FF00FF00FF\ncol=FF0000FFFF0000FF00FF00FF00FF00FF\nEND}\n";
  return Text;
}

// Bytes the process has allocated and not freed (what the sanitizer holds back aside).
size_t HeapInUse() {
#ifdef __SANITIZE_ADDRESS__
  // Live bytes as the sanitizer's allocator counts them.
  return __sanitizer_get_current_allocated_bytes();
#else
  // uordblks is glibc's count of bytes held in allocated chunks.
  return mallinfo2().uordblks;
#endif
}

class FontTest : public GUITest {
protected:
  // A frame of the scene with Draw run under the interface's camera before the present.
  static TPicture FrameWith(TZelvo3D_Engine& E, const std::function<void()>& Draw) {
    // Returned without pixels when the frame cannot begin or no back buffer comes back.
    TPicture Picture{W, H, {}};
    if (!E.BeginFrame()) return Picture;
    // Update runs before Draw, so whatever Draw puts down lands over the frame's own drawing.
    E.Update(0.02f);
    // A fresh camera, applied with its projection, gives the coordinate space in which the drawn
    // positions below are measured.
    TZelvo3D_Camera Camera;
    Camera.Apply(E.Screen);
    Camera.ApplyProjection(E.Screen);
    Draw();
    gpu::PSurface Surface;
    E.Screen->Device()->GetBackBuffer(Surface);
    // Read before EndFrame presents the frame.
    if (Surface) Picture.Pixels = Surface->ReadPixels();
    E.EndFrame();
    return Picture;
  }
};

// One baked-texture expectation: the charset, size and style passed to AddWindowsFont, and the
// side expected for both texture width and height.
struct TSideCase {
  const char* Charset;
  int Size;
  uint8_t Style;
  uint32_t Side;
};

// Without fsFit the side steps with the size: 20 gives 256, 21 already gives 512, and bold 41
// gives 1024. With fsFit the cases put s = 345 at 512 and s = 50 at 64, the next power of two
// above each; both n values work out to 1250 per character, for 95 and for 2 characters.
TEST_F(FontTest, ASystemFontsTextureSideFollowsItsSizeOrItsCells) {
  std::string Printable;
  // Codes 32 to 126 are the 95 printable ASCII characters.
  for (int Code = 32; Code <= 126; ++Code) Printable += static_cast<char>(Code);
  const TSideCase Cases[] = {
      {"ab", 20, 0, 256}, {"ab", 21, 0, 512}, {"ab", 41, fsBold, 1024},
      {Printable.c_str(), 24, fsFit, 512},  // n = 118750, s = 345
      {"ab", 24, fsFit, 64},                // n = 2500, s = 50
  };
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_FontList Fonts(E.Textures.get());
  for (const TSideCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Size) + " " + Case.Charset);
    // Each case adds another font to the same list; AddWindowsFont returns its index and Items
    // gives the font at that index.
    TZelvo3D_Font& F = *Fonts.Items(Fonts.AddWindowsFont("Arial", Case.Charset, Case.Size, Case.Style));
    EXPECT_TRUE(F.Ready);
    EXPECT_EQ(F.TextureWidth, Case.Side);
    EXPECT_EQ(F.TextureHeight, Case.Side);
    EXPECT_EQ(F.DeviceScale, 1.0f);
    EXPECT_EQ(F.TextureName, "Font\\Arial-" + std::to_string(Case.Size));
    // The texture name is also the key of the engine's texture entry at TextureIndex.
    EXPECT_EQ(E.Textures->Textures[static_cast<size_t>(F.TextureIndex)]->GetName(), F.TextureName);
  }
}

TEST_F(FontTest, ASystemFontMapsItsCharsetAndBakesWhiteGlyphsWithSteppedAlpha) {
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_FontList Fonts(E.Textures.get());
  TZelvo3D_Font& F = *Fonts.Items(Fonts.AddWindowsFont("Arial", "WiW.", 24, fsBold));
  EXPECT_EQ(F.CharMap['W'], 0);  // listed twice: the first place stands
  EXPECT_EQ(F.CharMap['i'], 1);
  EXPECT_EQ(F.CharMap['.'], 3);
  EXPECT_EQ(F.CharMap['x'], -1);
  EXPECT_GT(F.Glyphs['W'].Aspect, F.Glyphs['i'].Aspect);
  // 'x' is not in the charset, so it adds no width; "W" and "i" each add their aspect times the
  // size 3.
  EXPECT_FLOAT_EQ(F.TextWidth("Wxi", 3), 3 * (F.Glyphs['W'].Aspect + F.Glyphs['i'].Aspect));
  const TZelvo3D_Glyph& I = F.Glyphs['i'];
  // One row, in charset order; the second "W" is the one drawn.
  EXPECT_GT(I.U1, 0);
  // The second "W", at charset place 2, is baked after "i" in the same row, so its U1 starts at or
  // past i's U2, with 0.01 of slack.
  EXPECT_GT(F.Glyphs['W'].U1, I.U2 - 0.01f);
  EXPECT_FLOAT_EQ(I.V1, 0);
  EXPECT_FLOAT_EQ(F.Glyphs['W'].V1, 0);

  // Texels are read through the static texture's handle, so the cast must succeed before the scan.
  auto* Texture = dynamic_cast<TZelvo3D_StaticTexture*>(E.Textures->Textures[static_cast<size_t>(F.TextureIndex)].get());
  ASSERT_NE(Texture, nullptr);
  int Covered = 0, Wrong = 0;
  uint8_t Highest = 0;
  // Scans the top-left 128 x 64 texels.
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 128; ++X) {
      uint8_t R = 0, G = 0, B = 0, A = 0;
      GetTexturePixel(Texture->Texture.get(), X, Y, R, G, B, A);
      // Each texel must be pure white where it has any alpha and all zero where it has none, and
      // its alpha must be a multiple of 16.
      const uint8_t Colour = A > 0 ? 255 : 0;
      if (A % 16 != 0 || R != Colour || G != Colour || B != Colour) ++Wrong;
      if (A > 0) ++Covered;
      Highest = std::max(Highest, A);
    }
  EXPECT_EQ(Wrong, 0);
  EXPECT_GT(Covered, 200);
  // 240 is 15 steps of 16, so the full value 255 never appears.
  EXPECT_EQ(Highest, 240);
}

struct TAlignCase {
  uint8_t Align;
  float Left, Top;  // where the first glyph's top-left corner lands, percent
};

TEST_F(FontTest, TextIsDrawnGlyphByGlyphWhereItsAlignmentPutsIt) {
  Data.Write("Font/Test.zft", FontFile());
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_FontList Fonts(E.Textures.get());
  const int Font = Fonts.LoadFont("Font\\Test.zft");
  ASSERT_TRUE(Fonts.Items(Font)->Ready);
  EXPECT_FLOAT_EQ(Fonts.Items(Font)->TextWidth("ABC", 10), 20);  // C has no glyph entry
  // "ABC" of size 10 is 20 wide; glyph quads are 7.5 wide (10 camera units), 10 high.
  const TAlignCase Cases[] = {{0, 40, 40}, {1, 30, 40}, {2, 40, 35}, {3, 30, 35}, {7, 40, 40}};
  for (const TAlignCase& Case : Cases) {
    SCOPED_TRACE(static_cast<int>(Case.Align));
    const TPicture P = FrameWith(E, [&] { Fonts.DrawText(Font, "ABC", 40, 40, 10, 99, Case.Align); });
    EXPECT_TRUE(Near(AtPercent(P, Case.Left + 3.75f, Case.Top + 5), Red, 20));
    EXPECT_TRUE(Near(AtPercent(P, Case.Left + 13.75f, Case.Top + 5), Lime, 20));
    EXPECT_TRUE(Near(AtPercent(P, Case.Left + 8.75f, Case.Top + 5), Black));    // the gap between
    EXPECT_TRUE(Near(AtPercent(P, Case.Left + 3.75f, Case.Top - 2), Black));    // above
    EXPECT_TRUE(Near(AtPercent(P, Case.Left + 3.75f, Case.Top + 12), Black));   // below
    // "B" ends at Left + 17.5, so 22 would fall on a third glyph had "C" one.
    EXPECT_TRUE(Near(AtPercent(P, Case.Left + 22, Case.Top + 5), Black));       // no third glyph
  }
  // Font index 7 is past the list, and nothing is drawn where "A" would stand.
  const TPicture Outside = FrameWith(E, [&] { Fonts.DrawText(7, "ABC", 40, 40, 10, 1.3333f, 0); });
  EXPECT_TRUE(Near(AtPercent(Outside, 43.75f, 45), Black));
}

TEST_F(FontTest, TheGamesFontFileLoadsAndDraws) {
  std::filesystem::create_directories(Data.Path + "/Font");
  std::filesystem::copy_file(ZELVO_DATA_DIR "/Font/Chess.zft", Data.Path + "/Font/Chess.zft");
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_FontList Fonts(E.Textures.get());
  // The name is asked for in another letter case than the copied file's. The checks below show
  // that the font keeps this spelling, logs one load, and is found again under the file's own
  // spelling without a second load.
  const int Font = Fonts.FindOrLoad("FONT\\chess.ZFT");
  const TZelvo3D_Font& F = *Fonts.Items(Font);
  EXPECT_TRUE(F.Ready);
  EXPECT_EQ(F.GetFileName(), "FONT\\chess.ZFT");
  EXPECT_EQ(LinesStartingWith("LOG> Font loaded: FONT\\chess.ZFT").size(), 1u);
  EXPECT_EQ(Fonts.FindOrLoad("Font\\Chess.zft"), Font);
  for (char C = ' '; C <= '~'; ++C) EXPECT_GT(F.Glyphs[static_cast<uint8_t>(C)].Aspect, 0) << C;
  const TPicture P = FrameWith(E, [&] { Fonts.DrawText(Font, "MMMM", 50, 50, 20, 1.3333f, 3); });
  int Lit = 0;
  // Counts bright red-channel pixels along one pixel row across the centred "MMMM".
  for (int X = 40; X < 120; ++X) Lit += P.At(X, 60).r > 128;
  EXPECT_GT(Lit, 10);
}

// One broken file: its text, whether the font still ends up Ready, and the start of the single log
// line it must produce.
struct TBrokenCase {
  const char* Name;
  std::string Text;
  bool Ready;
  const char* Logged;  // a line that begins so
};

TEST_F(FontTest, ABrokenFontFileIsLoggedAndKeepsItsNumberDrawnInTheDefaultFont) {
  const TBrokenCase Cases[] = {
      {"a glyph value that is no number", FontFile("uv1=5x\n"), false, "ERROR> Font file Font\\Bad.zft, line "},
      {"a texture side that is no number", FontFile("", "four"), false, "ERROR> Font file Font\\Bad.zft, line "},
      {"no texture block", "{?FONT\nuv1=0\naspect=100000\nEND}\n", false, "ERROR> Font file Font\\Bad.zft makes no texture"},
      {"a texture block of width 0", FontFile("", "0"), false, "ERROR> Font file Font\\Bad.zft makes no texture"},
      {"a texture block without a data line", [] {
         std::string Text = FontFile();
         // Removes the 7 characters of "data=1\n", leaving the block without its data line.
         return Text.erase(Text.find("data=1\n"), 7);
       }(), false, "ERROR> Font file Font\\Bad.zft makes no texture"},
      {"lines before the first entry and past the 256th", "{?FONT\naspect=1\n" + [] {
         std::string Many;
         for (int I = 0; I < 300; ++I) Many += "uv1=1\naspect=200000\n";
         return Many;
       }() + "END}\n" + FontFile().substr(FontFile().find("{?TEXTURE")), true, "LOG> Font loaded: Font\\Bad.zft"},
  };
  TZelvo3D_Engine& E = StartedInData();
  for (const TBrokenCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Cleared for each case so that every log count covers only this case's load.
    Log.Clear();
    Data.Write("Font/Bad.zft", Case.Text);
    // A new list per case, whose system font takes index 0, so the file font always gets index 1.
    TZelvo3D_FontList Fonts(E.Textures.get());
    Fonts.AddWindowsFont("Arial", "ab", 12, 0);
    const int Font = Fonts.FindOrLoad("Font\\Bad.zft");
    EXPECT_EQ(Font, 1);
    EXPECT_EQ(Fonts.Items(Font)->Ready, Case.Ready);
    EXPECT_EQ(LinesStartingWith(Case.Logged).size(), 1u);
    // The second lookup returns the same index and writes no second log line, as the counts just
    // below confirm.
    EXPECT_EQ(Fonts.FindOrLoad("Font\\Bad.zft"), 1);  // not read again
    EXPECT_EQ(Fonts.Count(), 2);
    EXPECT_EQ(LinesStartingWith("LOG> Font loaded").size(), Case.Ready ? 1u : 0u);
    if (!Case.Ready) {
      // Not blank: its text is drawn in the default font, pixel for pixel, centred by that font's widths.
      const TPicture Drawn = FrameWith(E, [&] { Fonts.DrawText(Font, "ab", 30, 40, 10, 1.3333f, 3); });
      const TPicture Default = FrameWith(E, [&] { Fonts.DrawText(0, "ab", 30, 40, 10, 1.3333f, 3); });
      int Lit = 0, Apart = 0;
      for (size_t I = 0; I < Drawn.Pixels.size(); ++I) {
        // Masks off the top byte so that only the colour channels decide whether a pixel is lit.
        Lit += (Drawn.Pixels[I] & 0xFFFFFF) != 0;
        Apart += Drawn.Pixels[I] != Default.Pixels[I];
      }
      EXPECT_GT(Lit, 20);
      EXPECT_EQ(Apart, 0);
    }
  }
}

TEST_F(FontTest, AFontTextureBlockWithFewerTexelsThanItsSizeMakesNoTexture) {
  TZelvo3D_Engine& E = StartedInData();
  // 4096 x 2 asks for 8192 texels, while the block's two col lines give 8.
  Data.Write("Font/Huge.zft", FontFile("", "4096"));
  TZelvo3D_FontList Fonts(E.Textures.get());
  Log.Clear();
  const int Font = Fonts.FindOrLoad("Font\\Huge.zft");
  EXPECT_EQ(LinesStartingWith("ERROR> Texture block Font\\Test-Glyphs: 8 texels for 4096 x 2").size(), 1u);
  // Refused before anything is allocated: the font has no texture and draws nothing.
  EXPECT_EQ(Fonts.Items(Font)->TextureIndex, -1);
  EXPECT_FALSE(Fonts.Items(Font)->Ready);
  EXPECT_EQ(LinesStartingWith("ERROR> Font file Font\\Huge.zft makes no texture").size(), 1u);
}

TEST_F(FontTest, AMissingFontFileGivesTheDefaultFontAndOneLogLine) {
  TZelvo3D_Engine& E = StartedInData();
  TZelvo3D_FontList Fonts(E.Textures.get());
  Fonts.AddWindowsFont("Arial", "ab", 12, 0);
  Fonts.AddWindowsFont("Arial", "cd", 12, 0);
  // A missing file adds no font and returns index 0, so Count stays 2.
  EXPECT_EQ(Fonts.FindOrLoad("Font\\Missing.zft"), 0);
  EXPECT_EQ(LinesStartingWith("LOG> Font file not found: Font\\Missing.zft").size(), 1u);
  EXPECT_EQ(Fonts.Count(), 2);
  EXPECT_EQ(Fonts.FindOrLoad(""), 1);  // the last font made from a system font
  // Clear drops the fonts but leaves their textures in the engine's list, where the shared name
  // "Font\\Arial-12" is still the last entry.
  Fonts.Clear();
  EXPECT_EQ(Fonts.Count(), 0);
  EXPECT_EQ(E.Textures->IndexOfName("Font\\Arial-12"), E.Textures->Count() - 1);  // textures stay
}

TEST_F(FontTest, AFontMadeAgainRemakesItsTextureInTheEntryOfItsName) {
  TZelvo3D_Engine& E = StartedInData();
  Data.Write("Font/Test.zft", FontFile());
  TZelvo3D_GUI& GUI = *E.GUI;
  // GUI.Clear remakes the default Arial-24 font, and the file font is then loaded again, so each
  // round remakes both textures.
  const auto Remake = [&] {
    GUI.Clear();
    GUI.Fonts->FindOrLoad("Font\\Test.zft");
  };
  Remake();
  // Counts and indices are taken after the first round; the 200 rounds after it must reuse the
  // same entries.
  const int Textures = E.Textures->Count();
  const int Default = E.Textures->IndexOfName("Font\\Arial-24");
  const int Glyphs = E.Textures->IndexOfName("Font\\Test-Glyphs");
  const size_t Heap = HeapInUse();
  for (int I = 0; I < 200; ++I) Remake();
  EXPECT_EQ(E.Textures->Count(), Textures);
  // Each clear used to leave its 512 x 512 default font texture behind, well over 1 MB.
  EXPECT_LT(HeapInUse(), Heap + 16 * 1024 * 1024);
  ASSERT_EQ(GUI.Fonts->Count(), 2);
  EXPECT_EQ(GUI.Fonts->Items(0)->TextureIndex, Default);
  EXPECT_EQ(GUI.Fonts->Items(1)->TextureIndex, Glyphs);
  // The entries hold working textures: the file font draws its red "A".
  const TPicture P = FrameWith(E, [&] { GUI.Fonts->DrawText(1, "A", 40, 40, 10, 1.3333f, 0); });
  // (43, 45) lies inside the "A" quad, which spans 40 to 47.5 across and 40 to 50 down.
  EXPECT_TRUE(Near(AtPercent(P, 43, 45), Red));
}

}  // namespace
}  // namespace zelvo::test
