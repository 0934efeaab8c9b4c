#pragma once
// Bitmap fonts of the user interface: glyphs rendered once from a system font into a texture, or
// read with their texture from a font file; the font list addresses them by number.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3D_Textures;

// Style bits of a font made from a system font.
enum : uint8_t {
  fsBold = 1,
  fsItalic = 2,
  fsUnderline = 4,
  fsStrikeOut = 8,
  fsNoAntialias = 16,
  fsFit = 32,  // one cell size for all characters, texture side from the charset
};

// The 95 printable characters from the blank to "~", in code order: the interface fonts' characters.
std::string PrintableCharacters();

// The screen mapping's x factor of the user interface, the single-precision value used everywhere.
inline constexpr float GUIAspect = 1.3333f;

// One character's place in the font texture: corners in 0..1, and its width over its height.
struct TZelvo3D_Glyph {
  float U1 = 0;  // left
  float V1 = 0;  // top
  float U2 = 0;  // right
  float V2 = 0;  // bottom
  float GlyphWidth = 0;  // kept from font files, not drawn with
  float Aspect = 0;  // quad width and advance per unit of size
};

class TZelvo3D_Font : public TObject {
public:
  explicit TZelvo3D_Font(TZelvo3D_Textures* ATextures) : Textures(ATextures) {}
  // Renders the characters of ACharset (the first 255) with the system font Face of Size points
  // and the style bits into the texture "Font\<Face>-<Size>", made again in its entry when the list
  // has one; a font that cannot be made logs "Unable to make font ..." and stays not ready.
  void CreateFromWindowsFont(const std::string& Face, const std::string& ACharset, int Size, uint8_t Style);
  // Reads the glyph section and texture block of the data folder's file AFileName; the block's
  // texture goes to the entry of its name when the list has one. A file whose texture block makes no
  // texture logs so and leaves the font not ready. A number that cannot be read raises
  // EConvertError and leaves the font not ready. The list draws a font not ready in its default font.
  void LoadFromFile(const std::string& AFileName);
  // Draws Text with its first character's top-left corner at (X, Y) percent, characters Size
  // percent high; Aspect is the mapping's x factor. Nothing for an empty text or a font not ready.
  void DrawText(const std::string& Text, float X, float Y, float Size, float Aspect);
  // Size times the summed Aspect of the characters of Text the font has.
  float TextWidth(const std::string& Text, float Size) const;
  const std::string& GetFileName() const { return FileName; }
  // The font draws character Code.
  bool Has(uint8_t Code) const { return CharMap[Code] != -1; }

  TZelvo3D_Textures* Textures;
  std::array<TZelvo3D_Glyph, 256> Glyphs{};
  std::array<int32_t, 256> CharMap{};  // code -> place in Charset, -1 absent; all 0 for file fonts
  std::string Charset;
  uint32_t TextureHeight = 0;
  uint32_t TextureWidth = 0;
  float DeviceScale = 1;
  std::string FileName;
  bool Ready = false;
  std::string TextureName;
  int32_t TextureIndex = -1;

private:
  void BuildTexture(const std::string& Face, int Size, uint8_t Style, int Index);
  void BuildCharMap();
  void ApplyGlyphLine(const std::string& Line, int& Entry);
  void TakeTexture(const std::string& Text);
};

class TZelvo3D_FontList : public TObject {
public:
  explicit TZelvo3D_FontList(TZelvo3D_Textures* ATextures) : Textures(ATextures) {}
  // A new font from the system font; its number.
  int AddWindowsFont(const std::string& Face, const std::string& Charset, int Size, uint8_t Style);
  // A new font from the data folder's file; its number. A missing file logs and gives 0; a file
  // that cannot be read or makes no texture logs its error (and no "Font loaded" line) and keeps its
  // number, drawn in the default font.
  int LoadFont(const std::string& FileName);
  // The last font read from FileName (letter case aside), else LoadFont.
  int FindOrLoad(const std::string& FileName);
  // Frees every font; their textures stay with the texture manager.
  void Clear();
  // Text with font number Font; Align 1 centres it across, 2 upright, 3 both, anything else puts
  // (X, Y) at the top-left. The Aspect argument is not used. A number outside the list draws nothing.
  void DrawText(int Font, const std::string& Text, float X, float Y, float Size, float Aspect, uint8_t Align);
  // The font that draws for number Index: that font when it is ready, else the default font (0);
  // nullptr outside the list.
  TZelvo3D_Font* DrawnBy(int Index) const;
  int Count() const { return static_cast<int>(Fonts.size()); }
  // The font of that number; nullptr outside the list.
  TZelvo3D_Font* Items(int Index) const;

  TZelvo3D_Textures* Textures;
  std::vector<std::unique_ptr<TZelvo3D_Font>> Fonts;
};

}  // namespace zelvo
