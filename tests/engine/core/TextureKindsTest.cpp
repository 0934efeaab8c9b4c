// The texture kinds: ".ztx" files and their frame animation, texture blocks, blank textures, the
// blur, and render targets.
#include "platform/os/SysUtils.h"
#include "tests/engine/core/TextureFixture.h"

namespace zelvo::test {
namespace {

using namespace gpu;
using TextureKinds = TTextureTest;

// Loads ".ztx" text without any window or screen: each Load writes the text to T.ztx in a fresh
// folder and reads it into the one Multi object, so whatever a load leaves behind stays for the
// next call unless reset.
class ZtxFile : public ::testing::Test {
protected:
  // Returns the same object it loaded into, so a test can both read the parsed fields and drive
  // Animate on it.
  TZelvo3D_MultiTexture& Load(const std::string& Text) {
    Folder.Write("T.ztx", Text);
    Multi.LoadFromFile(Folder.Path + "/", "T.ztx", nullptr);
    return Multi;
  }
  TTempFolder Folder;
  TZelvo3D_MultiTexture Multi;
};

// A file holding only an empty Global section yields the defaults: blend mode 0, ZWrite on, no
// alpha test or animation, shader index -1, every stage disabled and no frames, while the name is
// the file name alone, without the folder.
TEST_F(ZtxFile, OnlyAGlobalSectionGivesTheDefaults) {
  const TZelvo3D_MultiTexture& m = Load("[Global]\nShader=\n");
  EXPECT_TRUE(m.Loaded);
  EXPECT_EQ(m.GetName(), "T.ztx");
  EXPECT_EQ(m.BlendMode, 0);
  EXPECT_TRUE(m.ZWrite);
  EXPECT_FALSE(m.AlphaTest);
  EXPECT_FALSE(m.UseAnimation);
  EXPECT_EQ(m.ShaderIndex, -1);
  for (const TZelvo3D_TextureStage& s : m.Stages) EXPECT_FALSE(s.Enabled);
  EXPECT_TRUE(m.Frames.empty());
}

// Section and key names match whatever their letter case, and a Shader of blanks reads as empty.
TEST_F(ZtxFile, KeysAreReadAsTheProfileRulesSay) {
  const TZelvo3D_MultiTexture& m =
      Load("[global]\nblendmode=0x0B\nZWrite=true\nAlphaTest=7\nUseAnimation=1\nShader=  \n"
           "[Stage3]\nEnabled=-1\nTexture=Rock.png\nBlendMode=300\nTextureCoor=2\nMat00=50000\nMat01=-25000\n"
           "Mat10=100000\nMat11=0\nScale=200000\nOffset=1\n"
           "[Animation0]\nTexture=a.png\n[Animation1]\nTexture=b.png\nTimeToShow=abc\n[Animation3]\nTexture=c.png\n");
  // Integer keys accept the 0x prefix: 0x0B is 11.
  EXPECT_EQ(m.BlendMode, 11);
  EXPECT_TRUE(m.ZWrite) << "a word takes the default";
  // Yes-no keys read as integers, any non-zero value meaning true (7 here, -1 for Enabled below);
  // a word such as "true" is no integer and leaves the default.
  EXPECT_TRUE(m.AlphaTest);
  EXPECT_TRUE(m.UseAnimation);
  EXPECT_EQ(m.Shader, "");
  const TZelvo3D_TextureStage& s = m.Stages[3];
  EXPECT_TRUE(s.Enabled);
  EXPECT_EQ(s.Texture, "Rock.png");
  // 300 does not fit the byte, so 300 - 256 = 44 is kept.
  EXPECT_EQ(s.BlendMode, 300 % 256) << "stored in one byte";
  EXPECT_EQ(s.TextureCoor, 2);
  // Matrix, scale and offset values are integers scaled down by 100000: 50000 gives 0.5, -25000
  // gives -0.25, 200000 gives 2 and 1 gives 0.00001.
  EXPECT_FLOAT_EQ(s.Mat00, 0.5f);
  EXPECT_FLOAT_EQ(s.Mat01, -0.25f);
  EXPECT_FLOAT_EQ(s.Mat10, 1);
  EXPECT_FLOAT_EQ(s.Scale, 2);
  EXPECT_FLOAT_EQ(s.Offset, 0.00001f);
  // Animation0 and Animation1 are read; Animation2 is absent, so Animation3 is never reached.
  ASSERT_EQ(m.Frames.size(), 2u) << "the frames stop at the first missing section";
  // A frame without TimeToShow and one whose TimeToShow is "abc" both show for 250 ms; unlike the
  // stage numbers in the next test, a bad TimeToShow raises nothing.
  EXPECT_EQ(m.Frames[0].TimeToShow, 250);
  EXPECT_EQ(m.Frames[1].Texture, "b.png");
  EXPECT_EQ(m.Frames[1].TimeToShow, 250);
}

// A stage number that is no integer raises EConvertError out of LoadFromFile, and the object is
// left not loaded and unnamed.
TEST_F(ZtxFile, ATextNumberThatIsNoIntegerEndsTheLoad) {
  for (const char* value : {"0.5", "", "--1", "1e5"}) {
    // Multi is reused on each pass, so its name is cleared first; the check below then shows that
    // the failed load set no name.
    Multi.SetName("");
    EXPECT_THROW(Load(std::string("[Stage0]\nScale=") + value + "\n"), EConvertError) << value;
    EXPECT_FALSE(Multi.Loaded) << value;
    EXPECT_EQ(Multi.GetName(), "") << value;
  }
}

// One Animate call and the frame texture expected after it.
struct TFrameStep {
  float Step;  // seconds
  int Frame;   // texture index shown
};

// Frames of 100 and 300 ms make a 400 ms cycle: 50 ms shows 10, 150 shows 11, 399.9 still 11, and
// 400.1 passes the cycle and shows 10; the time then restarts at 0, dropping the 0.1 ms overshoot,
// so 99 shows 10 and 101 shows 11, ending at 101 rather than 101.1.
TEST_F(ZtxFile, FramesShowForTheirTimeAndStartOver) {
  TZelvo3D_MultiTexture& m = Load("[Animation0]\nTimeToShow=100\n[Animation1]\nTimeToShow=300\n");
  m.Frames[0].TextureIndex = 10;
  m.Frames[1].TextureIndex = 11;
  const TFrameStep steps[] = {{0.05f, 10}, {0.1f, 11}, {0.2499f, 11}, {0.0002f, 10}, {0.099f, 10}, {0.002f, 11}};
  for (const TFrameStep& s : steps) {
    m.Animate(s.Step);
    EXPECT_EQ(m.FrameTexture, s.Frame) << "after " << m.AnimationTime << " ms";
  }
  EXPECT_NEAR(m.AnimationTime, 101, 0.01);
}

// With every frame at 0 ms the cycle is empty: the first frame's texture shows and the time does
// not advance.
TEST_F(ZtxFile, FramesOfNoTimeShowTheFirst) {
  TZelvo3D_MultiTexture& m = Load("[Animation0]\nTimeToShow=0\n[Animation1]\nTimeToShow=0\n");
  m.Frames[0].TextureIndex = 4;
  m.Frames[1].TextureIndex = 5;
  m.Animate(0.5f);
  EXPECT_EQ(m.FrameTexture, 4);
  EXPECT_EQ(m.AnimationTime, 0);
}

// ---- texture blocks

std::string Block(const std::vector<std::string>& Lines) {
  // Wraps the lines in the block's opening and closing lines, each ended by CR LF.
  std::string text = "{?TEXTURE\r\n";
  for (const std::string& l : Lines) text += l + "\r\n";
  return text + "END}\r\n";
}

// Row1 stays empty for one-row blocks; the expected texels are Row0 followed by Row1, read back as
// 0xAARRGGBB.
struct TBlockCase {
  const char* Name;
  std::vector<std::string> Lines;
  std::vector<uint32_t> Row0, Row1;  // expected texels; 0 where nothing is written
};

// Without an alpha channel a texel is six hex digits RRGGBB with alpha FF; with one it is eight,
// RRGGBBAA, so FF800080 reads as 0x80FF8000. Rows count only after a "data" key with "=", so a
// bare "data" line and col lines before it are skipped. W and Z give white and black, and texels
// past the width or rows past the height are not written.
TEST_F(TextureKinds, TextureBlocksWriteTheirPixels) {
  const TBlockCase cases[] = {
      {"hex pairs", {"Name=Tiles", "Width=2", "Height=2", "AlphaChannel=false", "Data=", "col=FF000000FF00",
                     "col=0000FFFFFFFF"},
       {0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}},
      {"alpha", {"width=2", "height=1", "alphachannel=TRUE", "data", "data=", "COL=FF800080000000FF"},
       {0x80FF8000, 0xFF000000}, {}},
      {"letters", {"width=3", "height=2", "data=1", "col=WZW0", "col=ZWZW"}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF},
       {0xFF000000, 0xFFFFFFFF, 0xFF000000}},
      {"rows before data", {"width=1", "height=1", "col=FFFFFF0", "data=", "col=0000FF0"}, {0xFF0000FF}, {}},
      {"outside", {"width=1", "height=1", "data=", "col=W0000FF0", "col=W0"}, {0xFFFFFFFF}, {}},
      {"lower-case letters are hex", {"width=1", "height=1", "data=", "col=abcdef0"}, {0xFFABCDEF}, {}},
  };
  for (const TBlockCase& c : cases) {
    TZelvo3D_StaticTexture t(Screen);
    t.LoadFromText(Block(c.Lines));
    ASSERT_TRUE(t.Loaded && t.Texture) << c.Name;
    const std::vector<uint32_t> texels = Texels(t.Texture);
    std::vector<uint32_t> expected = c.Row0;
    expected.insert(expected.end(), c.Row1.begin(), c.Row1.end());
    EXPECT_EQ(texels, expected) << c.Name;
  }
}

// Add(0) appends an empty static entry; its name comes from the block's Name key and is then found
// whatever its letter case, and an 8 x 4 block gets a managed A8R8G8B8 texture.
TEST_F(TextureKinds, ABlockTextureIsNamedAndMadeAsABlankOne) {
  const int index = Textures->Add(0);
  auto* t = Entry<TZelvo3D_StaticTexture>(index);
  t->LoadFromText(Block({"Name=Maps\\Checker", "Width=8", "Height=4", "Data=", "col=WWWWWWWW0", "col=ZZZZZZZZ0",
                         "col=WWWWWWWW0", "col=ZZZZZZZZ0"}));
  EXPECT_EQ(Textures->IndexOfName("maps\\checker"), index);
  TSurfaceDesc desc;
  t->Texture->GetLevelDesc(0, desc);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Height, 4u);
  EXPECT_EQ(desc.Format, TFormat::A8R8G8B8);
  EXPECT_EQ(desc.Pool, TPool::Managed);
  // Halving down to 1 x 1 gives four levels: 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
  EXPECT_EQ(t->Texture->GetLevelCount(), 4u) << "a full chain";
  // Read again, the block replaces what the texture held.
  t->LoadFromText(Block({"Width=2", "Height=2"}));
  // The second block holds no data, 0 texels for 2 x 2, so it is refused and the texture from the
  // first block is dropped as well.
  EXPECT_FALSE(t->Loaded);
  EXPECT_FALSE(t->Texture);
}

// Each case raises: "two" and "1.5" are no integers, G is no hex digit, FF00 is short of the 12
// digits two texels need, FF0000 is short of the 8 one alpha texel needs, and lower-case w is
// neither a letter code nor hex.
TEST_F(TextureKinds, BadNumbersInABlockRaiseConversionErrors) {
  const std::vector<std::string> bad[] = {
      {"width=two", "height=1"},
      {"width=1", "height=1.5"},
      {"width=2", "height=1", "data=", "col=FF00G000"},
      {"width=2", "height=1", "data=", "col=FF00"},
      {"width=2", "height=1", "alphachannel=true", "data=", "col=FF0000"},
      {"width=1", "height=1", "data=", "col=ww"},
  };
  for (const auto& lines : bad) {
    TZelvo3D_StaticTexture t(Screen);
    EXPECT_THROW(t.LoadFromText(Block(lines)), EConvertError) << lines.back();
  }
}

// A width of 0, one past the device's largest, or a negative one leaves neither a loaded flag nor
// a texture.
TEST_F(TextureKinds, ABlockWhoseTextureCannotBeMadeWritesNothing) {
  TCaps caps;
  Device().GetDeviceCaps(caps);
  for (const std::string& width : {std::string("0"), std::to_string(caps.MaxTextureWidth + 1), std::string("-4")}) {
    TZelvo3D_StaticTexture t(Screen);
    t.LoadFromText(Block({"width=" + width, "height=2", "data=", "col=W0"}));
    EXPECT_FALSE(t.Loaded) << width;
    EXPECT_FALSE(t.Texture) << width;
  }
}

// The texels a block holds are counted against its size; too few logs one ERROR line of name,
// count and size and loads nothing, so the Huge case, 1 texel where 4096 x 4096 = 16777216 are
// needed, never gets its texture.
TEST_F(TextureKinds, ABlockWithFewerTexelsThanItsSizeIsRefusedBeforeItsTextureIsMade) {
  const struct {
    std::vector<std::string> Lines;
    const char* Error;
  } cases[] = {
      {{"name=Huge", "width=4096", "height=4096", "data=", "col=W0"}, "Huge: 1 texels for 4096 x 4096"},
      {{"name=Short", "width=2", "height=2", "data=", "col=WZ0", "col=W0"}, "Short: 3 texels for 2 x 2"},
      {{"name=Letters", "width=3", "height=1", "data=", "col=WZW"}, "Letters: 2 texels for 3 x 1"},
      {{"name=Wide", "width=2", "height=2", "data=", "col=WZWZ0"}, "Wide: 2 texels for 2 x 2"},
  };
  // In a row of letters the last character is not a texel, so WZW holds 2 and WZ0 plus W0 hold 3;
  // texels past the width count for nothing, so WZWZ0 in a 2-wide block adds only 2.
  for (const auto& c : cases) {
    TZelvo3D_StaticTexture t(Screen);
    // Clearing the log per case lets the check below demand that the error is the only line, with
    // no debug line beside it.
    LogForm.Clear();
    t.LoadFromText(Block(c.Lines));
    EXPECT_FALSE(t.Loaded) << c.Error;
    EXPECT_FALSE(t.Texture) << c.Error;
    EXPECT_EQ(LogForm.Lines(), std::vector<std::string>{std::string("ERROR> Texture block ") + c.Error});
  }
}

// A failed CreateBlank drops the texture the object held but keeps the loaded flag and the name
// from the call before.
TEST_F(TextureKinds, BlankTexturesThatCannotBeMadeChangeNothingElse) {
  TZelvo3D_StaticTexture t(Screen);
  t.CreateBlank(Screen, 4, 4, "Light");
  ASSERT_TRUE(t.Loaded);
  t.CreateBlank(Screen, 0, 4, "Other");
  EXPECT_TRUE(t.Loaded);
  EXPECT_EQ(t.GetName(), "Light");
  EXPECT_FALSE(t.Texture);
}

TEST_F(TextureKinds, BlurAveragesFiveTexelsInsideTheOuterRing) {
  // 3x3: only the centre changes, from the blurred values of nothing but itself and its ring.
  TZelvo3D_StaticTexture t(Screen);
  // Texels are RRGGBBAA: the centre is opaque white, its upper neighbour red 10, its left blue
  // 200, its right green 50 with alpha 0, and its lower one opaque black.
  t.LoadFromText(Block({"width=3", "height=3", "alphachannel=true", "data=", "col=000000FF0A0000FF00000000",
                        "col=0000C8FFFFFFFFFF00320000", "col=00000000000000FF00000000"}));
  t.Blur();
  std::vector<uint32_t> texels = Texels(t.Texture);
  // Centre: red (255 + 10) / 5, green (255 + 50) / 5, blue (255 + 200) / 5, alpha (255 * 4) / 5.
  EXPECT_EQ(texels[4], 0xCC353D5Bu);
  // Ring texels keep their values; the block's 0A0000FF reads back as 0xFF0A0000.
  EXPECT_EQ(texels[1], 0xFF0A0000u);
  EXPECT_EQ(texels[3], 0xFF0000C8u);
  // 2x2: nothing changes.
  TZelvo3D_StaticTexture small(Screen);
  // In a 2 x 2 block every texel lies on the outer ring.
  small.LoadFromText(Block({"width=2", "height=2", "data=", "col=FF0000FFFFFF0", "col=0000FF0000000"}));
  const std::vector<uint32_t> before = Texels(small.Texture);
  small.Blur();
  EXPECT_EQ(Texels(small.Texture), before);
}

TEST_F(TextureKinds, BlurReadsNeighboursItHasBlurredAlready) {
  // A 4x3 row of white at (1, 1) and (2, 1): (2, 1) takes the blurred (1, 1) as its left neighbour.
  TZelvo3D_StaticTexture t(Screen);
  // Z is black and W white; each row's trailing 0 is not a texel.
  t.LoadFromText(Block({"width=4", "height=3", "data=", "col=ZZZZ0", "col=ZWWZ0", "col=ZZZZ0"}));
  t.Blur();
  const std::vector<uint32_t> texels = Texels(t.Texture);
  // Row 1 begins at index 4 of the 4-wide texture, so 5 and 6 are (1, 1) and (2, 1); the mask
  // keeps blue.
  EXPECT_EQ(texels[5] & 0xFF, 102u);          // (255 + 255) / 5
  EXPECT_EQ(texels[6] & 0xFF, (102u + 255) / 5);
}

// ---- render targets

TEST_F(TextureKinds, RenderTargetsAreMadeInCode) {
  // Before CreateTarget the target has no texture yet still reads as loaded.
  TZelvo3D_RenderTarget target(Screen);
  EXPECT_TRUE(target.Loaded) << "a new target counts as loaded";
  // Makes a one-level texture usable as a render target and logs a debug line.
  target.CreateTarget(24, 12);
  ASSERT_TRUE(target.Texture);
  EXPECT_TRUE(target.Loaded);
  EXPECT_TRUE(Logged("DEBUG> Render target texture created"));
  TSurfaceDesc desc;
  target.Texture->GetLevelDesc(0, desc);
  EXPECT_EQ(desc.Width, 24u);
  EXPECT_EQ(desc.Height, 12u);
  EXPECT_EQ(desc.Usage & usageRenderTarget, uint32_t(usageRenderTarget));
  EXPECT_EQ(target.Texture->GetLevelCount(), 1u);

  TCaps caps;
  Device().GetDeviceCaps(caps);
  // One past the largest width fails: the earlier 24 x 12 texture is gone, the target reads as not
  // loaded, an ERROR line gives the size asked for, and BeginRender then refuses without setting
  // Rendering.
  target.CreateTarget(int(caps.MaxTextureWidth) + 1, 4);
  EXPECT_FALSE(target.Texture);
  EXPECT_FALSE(target.Loaded);
  EXPECT_TRUE(Logged("ERROR> Failed to create render target texture (" + std::to_string(caps.MaxTextureWidth + 1) + " x 4)"));
  EXPECT_FALSE(target.BeginRender());
  EXPECT_FALSE(target.Rendering);
}

// A clear colour as four floats and the texel it should leave, as 0xAARRGGBB.
struct TClearCase {
  float R, G, B, A;
  uint32_t Shown;
};

TEST_F(TextureKinds, RenderTargetsClearToTheirColourAndGiveTheTargetBack) {
  // Channels are clamped to 0..1 and scaled to 255 with rounding: 2 gives FF, -1 gives 00, 0.25
  // gives 0x40 and 0.5 gives 0x80.
  const TClearCase cases[] = {
      {1, 0.5f, 0, 1, 0xFFFF8000}, {2, -1, 0.25f, 0.5f, 0x80FF0040}, {0, 0, 0, 0, 0x00000000},
  };
  TZelvo3D_RenderTarget target(Screen);
  target.CreateTarget(8, 8);
  PSurface back;
  // Kept to check that EndRender puts this surface back.
  Device().GetRenderTarget(0, back);
  for (const TClearCase& c : cases) {
    target.ClearColor[0] = c.R;
    target.ClearColor[1] = c.G;
    target.ClearColor[2] = c.B;
    target.ClearColor[3] = c.A;
    // BeginRender makes the 8 x 8 texture's surface render target 0; EndRender releases that
    // surface and restores the earlier target, and the loop shows the pair can be repeated.
    ASSERT_TRUE(target.BeginRender());
    PSurface drawn;
    Device().GetRenderTarget(0, drawn);
    EXPECT_EQ(drawn->GetDesc().Width, 8u);
    target.Clear();
    target.EndRender();
    EXPECT_EQ(Texels(target.Texture)[0], c.Shown);
    EXPECT_FALSE(target.Surface);
    PSurface now;
    Device().GetRenderTarget(0, now);
    EXPECT_EQ(now->GetDesc().Width, back->GetDesc().Width);
  }
}

// A render target without a texture binds nothing on stage 0 and leaves the blend mode set before
// it; with a texture the bind sets it and blend mode 0. SetTexture(-1) comes before each bind
// because binding the index already bound is skipped.
TEST_F(TextureKinds, BindingATargetWithoutTextureKeepsTheBlendMode) {
  const int index = Textures->Add(2);
  Textures->SetTexture(-1);
  Textures->SetBlendMode(5);
  Textures->SetTexture(index);
  EXPECT_EQ(Textures->BlendMode, 5);
  EXPECT_EQ(Device().GetTexture(0), nullptr);
  auto* target = Entry<TZelvo3D_RenderTarget>(index);
  target->CreateTarget(4, 4);
  Textures->SetTexture(-1);
  Textures->SetTexture(index);
  EXPECT_EQ(Device().GetTexture(0), target->Texture);
  EXPECT_EQ(Textures->BlendMode, 0);
}

}  // namespace
}  // namespace zelvo::test
