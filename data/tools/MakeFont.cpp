// Writes the game's font file: a glyph table for the codes 0 to 126 and the glyph texture as an
// inline texture block (white glyphs, coverage in the alpha channel).
//   make_font DATA_FOLDER
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Lettering.h"

using namespace zelvo::datatools;

namespace {

constexpr int Side = 256;
constexpr int PixelSize = 27;
constexpr int Gap = 2;  // empty texels between cells, so that filtering does not bleed

struct Cell {
  int X = 0, Y = 0, W = 0;
};

std::string Hex2(int V) {
  static const char* Digits = "0123456789ABCDEF";
  return {Digits[(V >> 4) & 15], Digits[V & 15]};
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: make_font DATA_FOLDER\n");
    return 2;
  }
  try {
    const Lettering Font(SerifBold, PixelSize);
    const int Ascent = static_cast<int>(std::ceil(Font.Ascender()));
    const int CellH = Ascent + static_cast<int>(std::ceil(Font.Descender())) + 1;
    std::vector<uint8_t> Alpha(Side * Side, 0);
    std::vector<Cell> Cells(127);
    int X = Gap, Y = Gap;
    for (int Code = 32; Code <= 126; ++Code) {
      const Lettering::Glyph G = Font.Render(static_cast<char32_t>(Code));
      const int W = static_cast<int>(std::ceil(G.Advance));
      if (X + W + Gap > Side) {
        X = Gap;
        Y += CellH + Gap;
      }
      if (Y + CellH > Side) throw std::runtime_error("the glyphs do not fit the texture");
      Cells[Code] = {X, Y, W};
      for (int Gy = 0; Gy < G.Height; ++Gy)
        for (int Gx = 0; Gx < G.Width; ++Gx) {
          const int Tx = X + G.Left + Gx, Ty = Y + Ascent - G.Top + Gy;
          if (Tx < X || Tx >= X + W || Ty < Y || Ty >= Y + CellH) continue;  // overhang is cut
          Alpha[Ty * Side + Tx] = G.Cover[static_cast<size_t>(Gy) * G.Width + Gx];
        }
      X += W + Gap;
    }
    std::string S = "{?FONT\ncharset=";
    for (int Code = 32; Code <= 126; ++Code) S += static_cast<char>(Code);
    S += "\n";
    for (int Code = 0; Code <= 126; ++Code) {
      const Cell& C = Cells[Code];
      const bool Drawn = Code >= 32;
      S += "uv1=" + TextNumber(Drawn ? double(C.X) / Side : 0) + "\n";
      S += "uv2=" + TextNumber(Drawn ? double(C.Y) / Side : 0) + "\n";
      S += "uv3=" + TextNumber(Drawn ? double(C.X + C.W) / Side : 0) + "\n";
      S += "uv4=" + TextNumber(Drawn ? double(C.Y + CellH) / Side : 0) + "\n";
      S += "width=" + TextNumber(Drawn ? double(C.W) / Side : 0) + "\n";
      S += "aspect=" + TextNumber(Drawn ? double(C.W) / CellH : 0) + "\n";
    }
    S += "END}\n{?TEXTURE\nname=Font\\Chess-Glyphs\nalphachannel=true\n";
    S += "width=" + std::to_string(Side) + "\nheight=" + std::to_string(Side) + "\ndata=1\n";
    for (int Row = 0; Row < Side; ++Row) {
      S += "col=";
      for (int Col = 0; Col < Side; ++Col) {
        const int A = Alpha[Row * Side + Col];
        // "W" is opaque white in one character, but a row's last pixel must be written in full.
        S += A == 255 && Col + 1 < Side ? std::string("W") : "FFFFFF" + Hex2(A);
      }
      S += "\n";
    }
    S += "END}\n";
    WriteTextFile(std::string(Argv[1]) + "/Font/Chess.zft", S);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "make_font: %s\n", E.what());
    return 1;
  }
  return 0;
}
