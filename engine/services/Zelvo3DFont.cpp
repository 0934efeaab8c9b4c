#include "engine/services/Zelvo3DFont.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DTexture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/ostrel/OstrelUtils.h"
#include "platform/font/Font.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {
namespace {

// A system font rasterises at most this many characters into one texture.
constexpr size_t MaxLaidOut = 255;

void LogDebug(const std::string& Text) {
  if (Zelvo3DLogForm) Zelvo3DLogForm->Debug(Text);
}

// Texture side for the charset: by the cells it needs with the fit bit, by the size otherwise.
uint32_t TextureSideFor(size_t CharsetLength, int Size, uint8_t Style) {
  if (!(Style & fsFit)) return Size <= 20 ? 256 : Size <= 40 ? 512 : 1024;
  const double Cell = static_cast<double>(Size) + 1;
  const double Needed = std::round(std::sqrt(2.0 * static_cast<double>(CharsetLength) * Cell * Cell));
  uint32_t Side = 1;
  while (Side < Needed && Side < (1u << 30)) Side *= 2;
  return Side;
}

std::unique_ptr<font::TRasterFont> MakeRasterFont(const std::string& Face, int Size, uint8_t Style, float Scale) {
  font::TFontRequest Request;
  Request.Face = Face;
  Request.CharHeight = font::CharHeightOfPoints(Size, static_cast<int>(std::trunc(font::ScreenPixelsPerInch * Scale)));
  Request.Weight = (Style & fsBold) ? font::WeightBold : font::WeightNormal;
  Request.Italic = Style & fsItalic;
  Request.Underline = Style & fsUnderline;
  Request.StrikeOut = Style & fsStrikeOut;
  Request.Antialiased = !(Style & fsNoAntialias);
  return font::CreateRasterFont(Request, [](const std::string& Note) { LogDebug(Note); });
}

// White with the glyph's coverage in 15 steps as alpha; uncovered texels are fully clear.
void CopyCanvas(const font::TGlyphCanvas& Canvas, gpu::TTexture* Texture) {
  for (int Y = 0; Y < Canvas.Height(); ++Y)
    for (int X = 0; X < Canvas.Width(); ++X) {
      const uint8_t Steps = Canvas.Pixel(X, Y) / 16;
      const uint8_t C = Steps > 0 ? 255 : 0;
      PutTexturePixel(Texture, X, Y, C, C, C, static_cast<uint8_t>(Steps * 16));
    }
}

std::vector<std::string> ReadLines(const std::string& Path) {
  std::ifstream File(ResolvePath(Path), std::ios::binary);
  std::stringstream Text;
  Text << File.rdbuf();
  return BlockLines(Text.str());
}

// The entry a font makes its texture in: the static texture of that name when the list has one (a
// font made again, as at every interface clear, so that cleared fonts leave no textures behind),
// else a new entry.
int FontTextureEntry(TZelvo3D_Textures& Textures, const std::string& Name) {
  const int Index = Name.empty() ? -1 : Textures.IndexOfName(Name);
  if (Index < 0 || !dynamic_cast<TZelvo3D_StaticTexture*>(Textures.Textures[static_cast<size_t>(Index)].get()))
    return Textures.Add(0);
  // Bound last, the entry would not be bound again with its new texture.
  if (Textures.GetCurrentIndex() == Index) Textures.SetTexture(-1);
  return Index;
}

}  // namespace

// --- Fonts made from system fonts ---

void TZelvo3D_Font::CreateFromWindowsFont(const std::string& Face, const std::string& ACharset, int Size,
                                          uint8_t Style) {
  Charset = ACharset;
  const std::string Name = "Font\\" + Face + "-" + std::to_string(Size);
  const int Index = FontTextureEntry(*Textures, Name);
  Textures->Textures[static_cast<size_t>(Index)]->SetName(Name);
  BuildTexture(Face, Size, Style, Index);
  TextureName = Textures->Textures[static_cast<size_t>(Index)]->GetName();
  TextureIndex = Index;
  BuildCharMap();
  LogDebug("Font created: " + TextureName);
}

void TZelvo3D_Font::BuildTexture(const std::string& Face, int Size, uint8_t Style, int Index) {
  uint32_t Side = TextureSideFor(Charset.size(), Size, Style);
  DeviceScale = 1;
  gpu::TDevice* Device = Textures->Screen ? Textures->Screen->Device() : nullptr;
  gpu::TCaps Caps;
  if (Device && !gpu::Failed(Device->GetDeviceCaps(Caps)) && Caps.MaxTextureWidth > 0 && Caps.MaxTextureWidth < Side) {
    DeviceScale = static_cast<float>(Caps.MaxTextureWidth) / static_cast<float>(Side);
    Side = Caps.MaxTextureWidth;
  }
  TextureWidth = TextureHeight = Side;
  auto* Entry = dynamic_cast<TZelvo3D_StaticTexture*>(Textures->Textures[static_cast<size_t>(Index)].get());
  Entry->CreateBlank(Textures->Screen, static_cast<int>(Side), static_cast<int>(Side), Entry->GetName());

  const std::unique_ptr<font::TRasterFont> Raster = MakeRasterFont(Face, Size, Style, DeviceScale);
  if (!Raster) {
    LogError("Unable to make font " + Face + " with height " + std::to_string(Size));
    return;
  }
  const bool Fit = Style & fsFit;
  const bool Italic = Style & fsItalic;
  const int S = static_cast<int>(Side);
  const float FSide = static_cast<float>(Side);
  font::TGlyphCanvas Canvas(S, S);
  const font::TTextExtent Reference = Raster->TextExtent(Fit ? "W" : "a");
  int X = 0, Y = 0;
  for (size_t P = 0; P < std::min(Charset.size(), MaxLaidOut); ++P) {
    const std::string_view Character(&Charset[P], 1);
    font::TTextExtent E = Fit ? Reference : Raster->TextExtent(Character);
    if (Italic && !Fit) {
      E.cx += 1;
      E.cy += 2;
    }
    if (X + E.cx + 2 > S) {
      X = 0;
      Y += E.cy + 2;
    }
    Raster->TextOut(Canvas, X, Y, Character);
    TZelvo3D_Glyph& G = Glyphs[static_cast<uint8_t>(Charset[P])];
    G.U1 = static_cast<float>(X) / FSide;
    G.V1 = static_cast<float>(Y) / FSide;
    G.V2 = static_cast<float>(Y + 1 + E.cy) / FSide;
    G.U2 = static_cast<float>(Italic && !Fit ? X + E.cx - 1 : X + E.cx + 1) / FSide;
    G.Aspect = E.cy > 0 ? static_cast<float>(E.cx) / static_cast<float>(E.cy) : 0;
    X += E.cx + 2;
  }
  if (!Entry->Texture) return;  // the device could not make the texture: nothing to draw into
  CopyCanvas(Canvas, Entry->Texture.get());
  Ready = true;
}

void TZelvo3D_Font::BuildCharMap() {
  CharMap.fill(-1);
  // From the last place to the first, so that a character listed twice keeps its first place.
  const size_t Laid = std::min(Charset.size(), MaxLaidOut);
  for (size_t P = Laid; P-- > 0;) CharMap[static_cast<uint8_t>(Charset[P])] = static_cast<int32_t>(P);
}

std::string PrintableCharacters() {
  std::string Text;
  for (int Code = 32; Code <= 126; ++Code) Text += static_cast<char>(Code);
  return Text;
}

// --- Fonts read from font files ---

void TZelvo3D_Font::LoadFromFile(const std::string& AFileName) {
  const std::vector<std::string> Lines = ReadLines(DataFile(Textures->BasePath, AFileName));
  FileName = AFileName;
  bool InGlyphs = false, Collecting = false;
  std::string Collected;
  int Entry = -1;
  size_t LineNumber = 0;
  try {
    for (const std::string& Line : Lines) {
      ++LineNumber;
      if (Line == "{?TEXTURE") Collecting = true;
      if (Collecting) Collected += Line + "\r\n";
      if (Line == "{?FONT") {
        InGlyphs = true;
      } else if (Line == "END}") {
        InGlyphs = false;
        if (Collecting) TakeTexture(Collected);
        Collecting = false;
        Collected.clear();
      } else if (InGlyphs) {
        ApplyGlyphLine(Line, Entry);
      }
    }
  } catch (const EConvertError& Error) {
    Ready = false;
    throw EConvertError("line " + std::to_string(LineNumber) + ": " + Error.what());
  }
  // Drawn, its glyphs would show whatever texture was bound before.
  if (!Ready) LogError("Font file " + AFileName + " makes no texture; its text is drawn in the default font");
}

void TZelvo3D_Font::ApplyGlyphLine(const std::string& Line, int& Entry) {
  std::string Key, Value;
  if (!SplitKeyValue(Line, Key, Value) || Value.empty()) return;
  Key = LowerCase(Key);
  if (Key == "charset") {
    Charset = Value;
    return;
  }
  if (Key == "uv1") ++Entry;
  float* Field = nullptr;
  // Lines before the first entry and entries past the table have no glyph to go to.
  TZelvo3D_Glyph* G = Entry >= 0 && Entry < 256 ? &Glyphs[static_cast<size_t>(Entry)] : nullptr;
  if (Key == "uv1") Field = G ? &G->U1 : nullptr;
  else if (Key == "uv2") Field = G ? &G->V1 : nullptr;
  else if (Key == "uv3") Field = G ? &G->U2 : nullptr;
  else if (Key == "uv4") Field = G ? &G->V2 : nullptr;
  else if (Key == "width") Field = G ? &G->GlyphWidth : nullptr;
  else if (Key == "aspect") Field = G ? &G->Aspect : nullptr;
  else return;
  const float Number = FixedStrToFloat(Value);
  if (Field) *Field = Number;
}

void TZelvo3D_Font::TakeTexture(const std::string& Text) {
  // Read first: the block names the entry it goes to.
  TZelvo3D_StaticTexture Block(Textures->Screen);
  Block.LoadFromText(Text);
  // No data line, no size or no device: nothing to draw the glyphs from.
  Ready = Block.Loaded && Block.Texture;
  if (!Ready) return;
  const int Index = FontTextureEntry(*Textures, Block.GetName());
  // The list's own entry takes the texture, so that its name index stays right.
  auto* Entry = static_cast<TZelvo3D_StaticTexture*>(Textures->Textures[static_cast<size_t>(Index)].get());
  Entry->Texture = std::move(Block.Texture);
  Entry->Loaded = true;
  Entry->SetName(Block.GetName());
  TextureName = Entry->GetName();
  TextureIndex = Index;
}

// --- Drawing ---

void TZelvo3D_Font::DrawText(const std::string& Text, float X, float Y, float Size, float Aspect) {
  if (Text.empty() || !Ready || !Zelvo3D_Engine) return;
  Textures->SetTexture(TextureIndex);
  const TZelvo3D_Vector NoRotation{0, 0, 0};
  for (char Character : Text) {
    const uint8_t Code = static_cast<uint8_t>(Character);
    if (!Has(Code)) continue;
    const TZelvo3D_Glyph& G = Glyphs[Code];
    // Corners: upper right, lower right, upper left, lower left.
    const TZelvo3D_QuadCorners Quad{{{1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
                                    {G.U2, G.U2, G.U1, G.U1},
                                    {G.V1, G.V2, G.V1, G.V2}};
    const TZelvo3D_Vector Position{(X - 50) * Aspect, -(Y - 50) - Size, 50};
    Zelvo3D_Engine->DrawQuadUV(Quad, Position, NoRotation, {G.Aspect * Size, Size, 1});
    X += G.Aspect * Size;
  }
}

float TZelvo3D_Font::TextWidth(const std::string& Text, float Size) const {
  float Sum = 0;
  for (char Character : Text)
    if (Has(static_cast<uint8_t>(Character))) Sum += Glyphs[static_cast<uint8_t>(Character)].Aspect;
  return Size * Sum;
}

// --- The list ---

int TZelvo3D_FontList::AddWindowsFont(const std::string& Face, const std::string& Charset, int Size, uint8_t Style) {
  auto Font = std::make_unique<TZelvo3D_Font>(Textures);
  Font->CreateFromWindowsFont(Face, Charset, Size, Style);
  Fonts.push_back(std::move(Font));
  return Count() - 1;
}

int TZelvo3D_FontList::LoadFont(const std::string& FileName) {
  if (!FileExists(DataFile(Textures->BasePath, FileName))) {
    WriteLog("Font file not found: " + FileName);
    return 0;
  }
  auto Font = std::make_unique<TZelvo3D_Font>(Textures);
  TZelvo3D_Font& Loaded = *Font;
  Fonts.push_back(std::move(Font));
  try {
    Loaded.LoadFromFile(FileName);
    if (Loaded.Ready) WriteLog("Font loaded: " + FileName);
  } catch (const EConvertError& Error) {
    // The font keeps its number, so the file is not read again; the default font draws for it.
    Loaded.FileName = FileName;
    LogError("Font file " + FileName + ", " + Error.what() + "; its text is drawn in the default font");
  }
  return Count() - 1;
}

int TZelvo3D_FontList::FindOrLoad(const std::string& FileName) {
  for (int I = Count() - 1; I >= 0; --I)
    if (SameText(Fonts[static_cast<size_t>(I)]->FileName, FileName)) return I;
  return LoadFont(FileName);
}

void TZelvo3D_FontList::Clear() { Fonts.clear(); }

TZelvo3D_Font* TZelvo3D_FontList::Items(int Index) const {
  return Index >= 0 && Index < Count() ? Fonts[static_cast<size_t>(Index)].get() : nullptr;
}

TZelvo3D_Font* TZelvo3D_FontList::DrawnBy(int Index) const {
  TZelvo3D_Font* F = Items(Index);
  // A caption in a font that cannot draw would leave a button blank, and a player guessing.
  return F && !F->Ready ? Items(0) : F;
}

void TZelvo3D_FontList::DrawText(int Font, const std::string& Text, float X, float Y, float Size, float,
                                 uint8_t Align) {
  TZelvo3D_Font* F = DrawnBy(Font);
  if (!F) return;
  if (Align == 1 || Align == 3) X -= F->TextWidth(Text, Size) * 0.5f;
  if (Align == 2 || Align == 3) Y -= Size * 0.5f;
  try {
    F->DrawText(Text, X, Y, Size, GUIAspect);
  } catch (const std::exception&) {
    // A caption that cannot be drawn leaves the rest of the interface standing.
  }
}

}  // namespace zelvo
