// Writes the two-dimensional board's default piece set, Resources/SETTOBRIN40.bmp: 6 x 4 cells of
// 40 pixels (pawn, knight, bishop, rook, queen, king; rows White, mask, Black, mask), 8 bits a
// pixel in grey, drawn from the chess figures of DejaVu Sans. A mask is black where its piece is.
// Both colours take their shape and details from the filled figure: the outlined one is too thin
// at this size to read light (its bishop's mitre is solid ink, its queen and knight mere hairlines).
//   make_piece_set DATA
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Lettering.h"

namespace {

using zelvo::datatools::Lettering;

constexpr const char* FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int Cell = 40;
constexpr int Columns = 6;
constexpr int Rows = 4;
constexpr int Em = 36;
// White's outlined figures, pawn to king; Black's filled ones follow six code points later.
constexpr char32_t WhiteFigures[Columns] = {0x2659, 0x2658, 0x2657, 0x2656, 0x2655, 0x2654};
constexpr char32_t FilledOffset = 6;

using Plane = std::vector<double>;  // Cell x Cell coverage, 0..1

// The glyph's coverage placed at the pen position (PenX, Baseline) of a cell.
Plane Place(const Lettering::Glyph& G, int PenX, int Baseline) {
  Plane P(Cell * Cell, 0.0);
  for (int Y = 0; Y < G.Height; ++Y)
    for (int X = 0; X < G.Width; ++X) {
      const int Cx = PenX + G.Left + X, Cy = Baseline - G.Top + Y;
      if (Cx >= 0 && Cy >= 0 && Cx < Cell && Cy < Cell) P[Cy * Cell + Cx] = G.Cover[Y * G.Width + X] / 255.0;
    }
  return P;
}

// Pixels enclosed by the outline: everything the cell's edge cannot reach around the ink.
std::vector<bool> Enclosed(const Plane& Ink) {
  std::vector<bool> Outside(Cell * Cell, false);
  std::vector<int> Stack;
  auto Push = [&](int X, int Y) {
    if (X < 0 || Y < 0 || X >= Cell || Y >= Cell) return;
    const int I = Y * Cell + X;
    if (Outside[I] || Ink[I] >= 0.5) return;
    Outside[I] = true;
    Stack.push_back(I);
  };
  for (int i = 0; i < Cell; ++i) Push(i, 0), Push(i, Cell - 1), Push(0, i), Push(Cell - 1, i);
  while (!Stack.empty()) {
    const int I = Stack.back();
    Stack.pop_back();
    Push(I % Cell + 1, I / Cell), Push(I % Cell - 1, I / Cell), Push(I % Cell, I / Cell + 1), Push(I % Cell, I / Cell - 1);
  }
  std::vector<bool> In(Cell * Cell);
  for (int I = 0; I < Cell * Cell; ++I) In[I] = !Outside[I];
  return In;
}

// Whether any pixel (Any) or every pixel (!Any) of the 3 x 3 around I lies in Region; the cell's
// outside lies in none.
bool Around(const std::vector<bool>& Region, int I, bool Any) {
  const int X = I % Cell, Y = I / Cell;
  for (int Dy = -1; Dy <= 1; ++Dy)
    for (int Dx = -1; Dx <= 1; ++Dx) {
      const int Nx = X + Dx, Ny = Y + Dy;
      const bool In = Nx >= 0 && Ny >= 0 && Nx < Cell && Ny < Cell && Region[Ny * Cell + Nx];
      if (In == Any) return Any;
    }
  return !Any;
}

uint8_t Grey(double V) { return static_cast<uint8_t>(std::clamp(V, 0.0, 1.0) * 255 + 0.5); }

void Put16(std::string& B, uint32_t V) { B += char(V & 0xFF), B += char((V >> 8) & 0xFF); }
void Put32(std::string& B, uint32_t V) { Put16(B, V & 0xFFFF), Put16(B, V >> 16); }

// An 8-bit BMP with a grey palette, rows bottom up.
void WriteBmp(const std::filesystem::path& Path, int W, int H, const std::vector<uint8_t>& Pixels) {
  const uint32_t Header = 14 + 40 + 256 * 4;
  const uint32_t RowBytes = (W + 3) / 4 * 4;
  std::string B;
  B += "BM";
  Put32(B, Header + RowBytes * H), Put32(B, 0), Put32(B, Header);
  Put32(B, 40), Put32(B, W), Put32(B, H), Put16(B, 1), Put16(B, 8);
  Put32(B, 0), Put32(B, RowBytes * H), Put32(B, 3780), Put32(B, 3780), Put32(B, 256), Put32(B, 0);
  for (int i = 0; i < 256; ++i) B += char(i), B += char(i), B += char(i), B += char(0);
  for (int Y = H - 1; Y >= 0; --Y) {
    B.append(reinterpret_cast<const char*>(&Pixels[Y * W]), W);
    B.append(RowBytes - W, '\0');
  }
  std::filesystem::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << B;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: make_piece_set DATA\n");
    return 2;
  }
  const Lettering Font(FontFile, Em);
  const int W = Cell * Columns, H = Cell * Rows;
  std::vector<uint8_t> Sheet(W * H, 0);
  auto Set = [&](int Column, int Row, int I, uint8_t V) { Sheet[(Row * Cell + I / Cell) * W + Column * Cell + I % Cell] = V; };
  for (int Column = 0; Column < Columns; ++Column) {
    const Lettering::Glyph Outlined = Font.Render(WhiteFigures[Column]);
    const Lettering::Glyph Filled = Font.Render(WhiteFigures[Column] + FilledOffset);
    // Both figures share their pen position; the filled one's box is centred in the cell.
    const int PenX = (Cell - Filled.Width) / 2 - Filled.Left;
    const int Baseline = (Cell - Filled.Height) / 2 + Filled.Top;
    const Plane Line = Place(Outlined, PenX, Baseline);
    const Plane Solid = Place(Filled, PenX, Baseline);
    Plane Ink(Cell * Cell);
    for (int I = 0; I < Cell * Cell; ++I) Ink[I] = std::max(Line[I], Solid[I]);
    const std::vector<bool> Piece = Enclosed(Ink);
    for (int I = 0; I < Cell * Cell; ++I) {
      // White: the filled figure's negative, white with its details dark and its edge white, in a
      // dark ring one pixel outside it; Black: black with the figure's details in white, shown only
      // well inside the figure so that its edge carries no light fringe.
      const bool Deep = Around(Piece, I, false);
      Set(Column, 0, I, Piece[I] ? (Deep ? Grey(Solid[I]) : 255) : 0);
      Set(Column, 1, I, Around(Piece, I, true) ? 0 : 255);
      Set(Column, 2, I, Deep ? Grey(1 - Solid[I]) : 0);
      Set(Column, 3, I, Piece[I] ? 0 : 255);
    }
  }
  WriteBmp(std::filesystem::path(Argv[1]) / "Resources" / "SETTOBRIN40.bmp", W, H, Sheet);
  return 0;
}
