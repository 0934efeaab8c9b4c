// Writes the game's textures: materials of the pieces and the maps, particle sprites, the user
// interface's panels, lettering and rules pictures, the start-up scene's cube, the engine's editor
// icons, and the multi-stage texture descriptions that combine them.
//   make_textures DATA_FOLDER
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "Geometry.h"
#include "Image.h"
#include "Lettering.h"
#include "PieceShapes.h"

using namespace zelvo::datatools;

namespace {

// Set by main from its one argument before any writer runs; every Save and WriteTextFile path
// below is built on it, so calling a writer earlier would put files relative to an empty folder
// name.
std::string Root;

// Output names use forward slashes and are joined to Root with "/", while the texture references
// written into meshes and .ztx files use backslashes.
void Save(const Image& I, const std::string& Name) { I.Save(Root + "/" + Name); }

using Shader = std::function<Colour(double U, double V)>;

// Each pixel is shaded at its centre: for W = 256, X = 0 gives U = 0.5 / 256 ≈ 0.002 and X = 255
// gives U ≈ 0.998, so the shader never sees exactly 0 or 1.
Image Paint(int W, int H, const Shader& S) {
  Image I(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) I.At(X, Y) = S((X + 0.5) / W, (Y + 0.5) / H);
  return I;
}

// Channels are scaled from 0..255 to 0..1 and alpha defaults to opaque; Rgb(255, 128, 0) gives (1,
// 0.502, 0, 1).
Colour Rgb(int R, int G, int B, double A = 1) { return {R / 255.0, G / 255.0, B / 255.0, A}; }

// Uses floor, so negative inputs wrap upward: Fract(-0.25) is 0.75, not -0.25.
double Fract(double X) { return X - std::floor(X); }
double Smooth(double E0, double E1, double X) {
  const double T = std::clamp((X - E0) / (E1 - E0), 0.0, 1.0);
  return T * T * (3 - 2 * T);
}

// --- materials -----------------------------------------------------------------------------

// Wood with its grain running along V; tiles in both directions.
Shader Wood(Colour Light, Colour Dark, double Rings, uint32_t Seed) {
  // Rings counts light bands across U; every call passes a whole number, so Grain at U = 0 and U =
  // 1 differs by a whole cycle and the bands meet where the texture repeats.
  return [=](double U, double V) {
    const double Warp = Fractal(U * 4, V * 2, 4, 4, Seed) * 2.2;
    const double Grain = Fract(U * Rings + Warp);
    // A band rises over the first 0.55 of each ring cycle and falls over its last quarter, leaving
    // a light stretch between 0.55 and 0.75.
    const double Band = Smooth(0.0, 0.55, Grain) * (1 - Smooth(0.75, 1.0, Grain));
    const double Fibre = Fractal(U * 64, V * 4, 64, 2, Seed + 7);
    // Before the clamp the weight runs from about 0.225 to 0.975, so neither Dark nor Light is
    // reached outright.
    return Mix(Dark, Light, std::clamp(0.35 + 0.5 * Band + 0.25 * (Fibre - 0.5), 0.0, 1.0));
  };
}

// Marble with soft veins; tiles in both directions.
Shader Marble(Colour Base, Colour Vein, double Veins, uint32_t Seed) {
  return [=](double U, double V) {
    const double Turb = Fractal(U * 4, V * 4, 4, 5, Seed);
    // S is near 0 along the veins; pow(1 - S, 6) keeps them narrow: S = 0 gives 0.85 and S = 0.5
    // only about 0.013.
    const double S = std::fabs(std::sin((U + V * 0.6) * Veins * Pi + Turb * 7.0));
    const double Cloud = Fractal(U * 8, V * 8, 8, 3, Seed + 3);
    const double T = std::pow(1 - S, 6.0) * 0.85 + (Cloud - 0.5) * 0.18;
    return Mix(Base, Vein, std::clamp(T, 0.0, 1.0));
  };
}

// Stone flags with mortar lines, Tiles across.
Shader Flagstones(Colour Stone, Colour Mortar, int Tiles, uint32_t Seed) {
  return [=](double U, double V) {
    const double X = U * Tiles, Y = V * Tiles;
    // Ex and Ey are the distances, in tile units, from this point to the nearest vertical and
    // horizontal mortar line.
    const double Ex = std::min(Fract(X), 1 - Fract(X)), Ey = std::min(Fract(Y), 1 - Fract(Y));
    const double Edge = Smooth(0.0, 0.04, std::min(Ex, Ey));
    // Sampled at the tile's centre, so the tint is the same across each whole flag and differs
    // from flag to flag.
    const double Tint = TileNoise(std::floor(X) + 0.5, std::floor(Y) + 0.5, Tiles, Seed) * 0.25;
    const double Grit = Fractal(U * 16, V * 16, 16, 4, Seed + 9) - 0.5;
    Colour C = Mix(Stone, Mix(Stone, Mortar, 0.5), Tint + Grit * 0.3);
    // Edge is 0 on a mortar line and reaches 1 at 0.04 of a tile from it, giving the lines their
    // width.
    return Mix(Mortar, C, Edge);
  };
}

// A piece material: Body's wood through the body band of V, trim from the seam across the trim
// band and as far past it, polished: brightest along the middle of each trimmed stretch.
Shader PieceMaterial(const Shader& Body, Colour TrimDark, Colour TrimLight, uint32_t Seed) {
  return [=](double U, double V) {
    // Only V from BandSeam through TrimPaintedTo gets trim; everything else is the body wood.
    if (V < BandSeam || V > TrimPaintedTo) return Body(U, V);
    // T is held at 0 below the trim band and at 1 above it; since sin(0) and sin(pi) are 0, those
    // parts of the painted stretch get no sheen, only the base 0.3 plus the brush noise.
    const double T = std::clamp((V - TrimBand.Low) / (TrimBand.High - TrimBand.Low), 0.0, 1.0);
    const double Sheen = std::pow(std::sin(Pi * T), 1.5);
    const double Brush = Fractal(U * 32, V * 4, 32, 2, Seed) - 0.5;
    return Mix(TrimDark, TrimLight, std::clamp(0.3 + 0.7 * Sheen + 0.2 * Brush, 0.0, 1.0));
  };
}

// Every texture gets its own seed so no two share a noise pattern; the piece textures written here
// are the ones the mesh tool's meshes name.
void Materials() {
  Save(Paint(256, 256, Marble(Rgb(226, 220, 204), Rgb(150, 140, 128), 2.5, 11)), "Textures/White.jpg");
  Save(Paint(256, 256, Marble(Rgb(46, 44, 48), Rgb(118, 110, 104), 2.5, 12)), "Textures/Black.jpg");
  // The light set: boxwood with gilt trim; the dark set: ebony, cooler and darker than the walnut
  // squares, with pewter trim that rings it apart from them.
  Save(Paint(256, 256, PieceMaterial(Wood(Rgb(232, 208, 160), Rgb(190, 150, 98), 5, 21), Rgb(130, 84, 30),
                                     Rgb(214, 164, 72), 23)),
       "Textures/PieceWhite.jpg");
  Save(Paint(256, 256, PieceMaterial(Wood(Rgb(62, 54, 54), Rgb(24, 20, 21), 5, 22), Rgb(112, 114, 122),
                                     Rgb(214, 216, 222), 24)),
       "Textures/PieceBlack.jpg");
  // The board squares and the scenery of the maps.
  Save(Paint(256, 256, Wood(Rgb(214, 186, 134), Rgb(176, 140, 90), 3, 31)), "Textures/Board/Maple.jpg");
  Save(Paint(256, 256, Wood(Rgb(110, 70, 40), Rgb(66, 38, 20), 3, 32)), "Textures/Board/Walnut.jpg");
  Save(Paint(256, 256, Wood(Rgb(96, 40, 26), Rgb(52, 20, 12), 6, 33)), "Textures/Board/Mahogany.jpg");
  Save(Paint(256, 256, Marble(Rgb(220, 212, 196), Rgb(160, 150, 136), 2, 34)), "Textures/Board/MarbleLight.jpg");
  Save(Paint(256, 256, Marble(Rgb(30, 70, 58), Rgb(120, 160, 140), 2, 35)), "Textures/Board/MarbleGreen.jpg");
  Save(Paint(256, 256, Marble(Rgb(150, 120, 70), Rgb(90, 68, 36), 3, 36)), "Textures/Board/Bronze.jpg");
  Save(Paint(256, 256, Marble(Rgb(214, 208, 196), Rgb(150, 144, 134), 1.5, 41)), "Textures/Scenery/Marble.jpg");
  Save(Paint(256, 256, Flagstones(Rgb(120, 116, 108), Rgb(60, 56, 52), 4, 42)), "Textures/Scenery/Flagstones.jpg");
  Save(Paint(256, 256, Flagstones(Rgb(150, 140, 124), Rgb(90, 84, 76), 2, 43)), "Textures/Scenery/Plinth.jpg");
  Save(Paint(256, 256, Wood(Rgb(150, 104, 60), Rgb(100, 64, 34), 8, 44)), "Textures/Scenery/Planks.jpg");
  Save(Paint(256, 256, Wood(Rgb(120, 78, 44), Rgb(78, 48, 26), 4, 45)), "Textures/Scenery/Oak.jpg");
  Save(Paint(256, 256,
             [](double U, double V) {
               // Wall panelling: framed panels over dark wood.
               const double X = Fract(U * 2), Y = Fract(V * 1);
               // Fract(U * 2) and Fract(V * 1) give two panels across and one down; Frame is 0
               // within 0.06 of a panel's edge and 1 beyond 0.09, darkening the frames.
               const double Frame = Smooth(0.06, 0.09, std::min({X, 1 - X, Y, 1 - Y}));
               const Colour W = Wood(Rgb(104, 66, 38), Rgb(66, 40, 22), 6, 46)(U, V);
               return Mix(Mix(W, Rgb(40, 24, 14), 0.45), W, Frame);
             }),
       "Textures/Scenery/Panels.jpg");
  Save(Paint(256, 256,
             [](double U, double V) {
               // A rug: a red field with a gold border pattern.
               const double E = std::min({U, 1 - U, V, 1 - V});
               // The two ramps subtract to a band that is 1 from 0.09 to 0.13 in from every edge:
               // the gold border.
               const double Border = Smooth(0.08, 0.09, E) - Smooth(0.13, 0.14, E);
               // Distance from the centre of each of the 6 x 6 cells measured as |dx| + |dy|, so
               // the threshold at 0.45..0.5 draws diamonds.
               const double Diamond = std::fabs(Fract(U * 6) - 0.5) + std::fabs(Fract(V * 6) - 0.5);
               Colour C = Mix(Rgb(120, 24, 22), Rgb(150, 40, 30), Smooth(0.45, 0.5, Diamond));
               C = Mix(C, Rgb(190, 150, 70), Border);
               return Mix(C, Rgb(60, 14, 12), 0.25 * (Fractal(U * 32, V * 32, 32, 2, 47) - 0.3));
             }),
       "Textures/Scenery/Rug.jpg");
  Save(Paint(128, 128,
             [](double U, double V) {
               const double S = Fractal(U * 8, V * 2, 8, 3, 48);
               // 0.6 + 0.4 × sin(V * 20) swings between 0.2 and 1, laying horizontal bands over
               // the noise.
               return Mix(Rgb(120, 86, 36), Rgb(230, 190, 110), 0.3 + 0.6 * S * (0.6 + 0.4 * std::sin(V * 20)));
             }),
       "Textures/Scenery/Brass.jpg");
  // The sky dome: dusk from the zenith (top) down below the horizon (bottom), wrapping in U.
  Save(Paint(512, 256,
             [](double U, double V) {
               const double Horizon = 0.72;  // where the horizon lies on the dome's V
               // The square-law ramp keeps the upper sky dark: halfway to the horizon, V = 0.36
               // gives a weight of 0.5^2.2 ≈ 0.22. Both branches give the same colour at the
               // horizon, so there is no seam.
               Colour C = V < Horizon ? Mix(Rgb(22, 30, 70), Rgb(214, 130, 96), std::pow(V / Horizon, 2.2))
                                      : Mix(Rgb(214, 130, 96), Rgb(120, 92, 96), Smooth(Horizon, 1.0, V));
               const double Cloud = Fractal(U * 8, V * 6, 8, 5, 49);
               // Clouds appear only from V = 0.15 and are gone by V = 0.74, just past the horizon
               // at 0.72.
               const double Amount = Smooth(0.55, 0.8, Cloud) * Smooth(0.15, 0.55, V) * (1 - Smooth(0.66, 0.74, V));
               return Mix(C, Rgb(250, 200, 170), Amount * 0.6);
             }),
       "Textures/Scenery/Sky.jpg");
}

// --- particle sprites (black is transparent under their blend modes) ------------------------

void Sprites() {
  Save(Paint(128, 128,
             [](double U, double V) {
               // R is 0 at the centre, 1 at the middle of each edge and about 1.41 in the corners.
               const double R = std::hypot(U - 0.5, V - 0.5) * 2;
               const double N = Fractal(U * 4, V * 4, 4, 4, 51);
               // The noise varies how fast density falls with R, giving the puff a ragged edge;
               // outside it D clamps to 0, which is black and so transparent.
               const double D = std::clamp((1 - R * (0.8 + 0.5 * N)) * 1.4, 0.0, 1.0);
               // Squaring and the 0.55 factor keep the smoke at most half-bright, with a faint
               // blue tint.
               const double G = 0.55 * D * D;
               return Colour{G, G, G * 1.02, 1};
             }),
       "Textures/Smoke.jpg");
  Save(Paint(128, 128,
             [](double U, double V) {
               const double R = std::hypot(U - 0.5, V - 0.5) * 2;
               const double N = Fractal(U * 6, V * 6, 6, 4, 52);
               const double D = std::clamp(1 - R * (0.7 + 0.6 * N), 0.0, 1.0);
               // The channels fall at different powers of D: D = 0.5 gives red 0.8, green 0.275,
               // blue 0.075, so the hot centre is pale and the rim red.
               return Colour{std::min(1.0, D * 1.6), D * D * 1.1, D * D * D * 0.6, 1};
             }),
       "Textures/Explostion.jpg");
  Save(Paint(128, 128,
             [](double U, double V) {
               const double X = U - 0.5, Y = V - 0.5, R = std::hypot(X, Y) * 2;
               const double Core = std::exp(-R * R * 40), Halo = std::exp(-R * 3.5) * 0.45;
               // Each exponential is large only close to X = 0 or Y = 0, drawing a cross of rays
               // along the two axes that also fades with R.
               const double Rays = (std::exp(-std::fabs(X) * 90) + std::exp(-std::fabs(Y) * 90)) * std::exp(-R * 2.5) * 0.6;
               // The final factor fades everything to black between R = 0.85 and 1, so the
               // sprite's edges and corners show no light.
               const double L = std::min(1.0, Core + Halo + Rays) * (1 - Smooth(0.85, 1.0, R));
               return Colour{L, L, L, 1};
             }),
       "Textures/Flare.jpg");
  // The square cursor and the selection: glowing frames.
  auto Frame = [](Colour C) {
    return [C](double U, double V) {
      const double E = std::min({U, 1 - U, V, 1 - V});
      // At an edge (E = 0) the glow is 1.46 and is capped to 1 below; at the centre it falls to
      // about the constant 0.06.
      const double Glow = std::exp(-E * 18) * 0.9 + std::exp(-E * 60) * 0.5 + 0.06;
      // Nonzero only where both |U - 0.5| and |V - 0.5| exceed 0.39, brightening the four corners.
      const double Corner = std::max(Smooth(0.78, 0.95, std::fabs(U - 0.5) * 2) * Smooth(0.78, 0.95, std::fabs(V - 0.5) * 2), 0.0);
      const double L = std::min(1.0, Glow + Corner * 0.4);
      return Colour{C.R * L, C.G * L, C.B * L, 1};
    };
  };
  Save(Paint(128, 128, Frame(Rgb(90, 255, 110))), "Textures/Misc/GreenFrame.jpg");
  Save(Paint(128, 128, Frame(Rgb(70, 150, 255))), "Textures/Misc/BlueFrame.jpg");
}

// --- user interface --------------------------------------------------------------------------

// A bevelled panel: a top-lit gradient with a lighter upper and darker lower edge.
Shader Panel(Colour Top, Colour Bottom, Colour Rim, double Edge, double Alpha) {
  return [=](double U, double V) {
    Colour C = Mix(Top, Bottom, V);
    const double E = std::min({U, 1 - U, V, 1 - V});
    // Within Edge of any side the colour blends from Rim at the border to the gradient at distance
    // Edge.
    if (E < Edge) C = Mix(Rim, C, E / Edge);
    if (V < Edge * 0.6) C = Mix(C, Rgb(255, 255, 255), 0.25);
    if (V > 1 - Edge * 0.6) C = Mix(C, Rgb(0, 0, 0), 0.3);
    // Alpha replaces whatever the mixes produced, so it is uniform across the panel.
    C.A = Alpha;
    return C;
  };
}

void TickMark(Image& I, Colour C) {
  // Points are fractions of the width, y included, so the mark scales with the image and assumes
  // it is square, as the 64 x 64 checked button is.
  const double S = I.Width();
  I.FillPolygons({{{0.2 * S, 0.52 * S}, {0.33 * S, 0.4 * S}, {0.45 * S, 0.56 * S}, {0.75 * S, 0.2 * S},
                   {0.86 * S, 0.31 * S}, {0.45 * S, 0.8 * S}}},
                 C);
}

void Interface() {
  Save(Paint(256, 64, Panel(Rgb(84, 92, 118), Rgb(40, 44, 62), Rgb(150, 130, 80), 0.08, 1)), "Textures/GUI/Button.jpg");
  Image Checked = Paint(64, 64, Panel(Rgb(84, 92, 118), Rgb(40, 44, 62), Rgb(150, 130, 80), 0.12, 1));
  TickMark(Checked, Rgb(236, 200, 96));
  Save(Checked, "Textures/GUI/ButtonChecked.jpg");
  Save(Paint(256, 256,
             [](double U, double V) {
               Colour C = Panel(Rgb(34, 40, 64), Rgb(16, 18, 30), Rgb(170, 140, 70), 0.03, 0.82)(U, V);
               const double E = std::min({U, 1 - U, V, 1 - V});
               // The outer rim stays nearly opaque while the body keeps 0.82; images with partial
               // alpha here are given .tga names.
               if (E < 0.012) C.A = 0.95;
               // The tint carries the pixel's own alpha, so both operands have the same alpha and
               // the mix leaves it unchanged.
               C = Mix(C, Rgb(60, 70, 100, C.A), 0.15 * Fractal(U * 8, V * 8, 8, 3, 61));
               return C;
             }),
       "Textures/GUI/Window.tga");
  Save(Paint(512, 64,
             [](double U, double V) {
               // Ends fades the bar's alpha to zero over the outer 8% at each end.
               const double Ends = Smooth(0.0, 0.08, std::min(U, 1 - U));
               Colour C = Mix(Rgb(30, 34, 56), Rgb(12, 14, 24), V);
               // Two sharp peaks at V = 0.1 and V = 0.9 draw the gold lines along the top and
               // bottom.
               const double Line = std::exp(-std::fabs(V - 0.1) * 80) + std::exp(-std::fabs(V - 0.9) * 80);
               C = Mix(C, Rgb(200, 170, 90), std::min(1.0, Line));
               C.A = 0.8 * Ends;
               return C;
             }),
       "Textures/GUI/Hud.tga");
  const Lettering Title(SerifBold, 84);
  // Starts fully transparent; the shadow is drawn first, 3 pixels right and down at 0.7 alpha, so
  // the gold title drawn next sits on top of it.
  Image Logo(512, 128, {0.1, 0.08, 0.05, 0});
  Title.DrawCentred(Logo, "Tavri Chess", 259, 99, Rgb(0, 0, 0, 0.7));
  Title.DrawCentred(Logo, "Tavri Chess", 256, 96, Rgb(230, 190, 90));
  Save(Logo, "Textures/GUI/Logo.tga");
  Image Loading = Paint(512, 512, [](double U, double V) {
    // A board seen in perspective, fading into the dark.
    Colour Back = Mix(Rgb(14, 16, 28), Rgb(4, 4, 8), V);
    if (V < 0.45) return Back;
    // Depth runs 0..1 over the lower 55% of the image. Z = 1 / (Depth + 0.08) falls from 12.5 at
    // its top to about 0.93 at the bottom, so squares shrink toward the horizon.
    const double Depth = (V - 0.45) / 0.55;
    const double Z = 1 / (Depth + 0.08);
    const double X = (U - 0.5) * Z * 1.6, Y = Z * 0.8;
    // C++ remainder of a negative sum is -1, which still counts as odd, so the checker alternates
    // across X = 0.
    const bool Dark = (static_cast<int>(std::floor(X)) + static_cast<int>(std::floor(Y))) % 2 != 0;
    Colour Square = Dark ? Rgb(60, 40, 26) : Rgb(170, 140, 96);
    // |X| < 4 limits the board to eight files, and the Smooth factor fades far squares into the
    // background.
    return Mix(Back, Square, Smooth(0.0, 0.8, Depth) * (std::fabs(X) < 4 ? 1.0 : 0.0));
  });
  Title.DrawCentred(Loading, "Tavri Chess", 256, 170, Rgb(230, 190, 90));
  const Lettering Small(SansBold, 30);
  Small.DrawCentred(Loading, "Loading...", 256, 236, Rgb(200, 200, 210));
  Save(Loading, "Textures/GUI/Loading.jpg");
}

// --- rules pictures ---------------------------------------------------------------------------

struct Square {
  int File, Rank;  // 0..7, a1 = (0, 0)
};

void DrawPiece(Image& I, PieceKind Kind, double Cx, double Bottom, double Height, Colour C) {
  // A floor of 8 on the piece height keeps a short piece from being scaled past that height's
  // size.
  const double Scale = Height / std::max(PieceHeight(Kind), 8.0);
  std::vector<std::vector<std::pair<double, double>>> Polys;
  for (const auto& P : PieceSilhouette(Kind)) {
    std::vector<std::pair<double, double>> Q;
    // Silhouette y points up, image y points down, so y is flipped about Bottom.
    for (Point2 V : P) Q.push_back({Cx + V.x * Scale, Bottom - V.y * Scale});
    Polys.push_back(Q);
  }
  // Union of the parts: each filled on its own.
  for (const auto& P : Polys) I.FillPolygons({P}, C);
}

void RulesPicture(PieceKind Kind, Square At, const std::vector<Square>& Moves, const std::vector<Square>& Takes) {
  const int Size = 256, Margin = 8;
  // (256 - 16) / 8 gives squares of 30 pixels.
  const double Cell = (Size - 2.0 * Margin) / 8;
  Image I(Size, Size, Rgb(40, 30, 22));
  // Rank 7 is at the top: rank 0 maps to y = 8 + 7 × 30 = 218.
  auto Corner = [&](Square S) { return std::pair<double, double>{Margin + S.File * Cell, Margin + (7 - S.Rank) * Cell}; };
  for (int F = 0; F < 8; ++F)
    for (int R = 0; R < 8; ++R) {
      const auto [X, Y] = Corner({F, R});
      // Squares with an even file + rank are the darker colour, so a1 = (0, 0) is dark.
      I.FillRect(X, Y, X + Cell, Y + Cell, (F + R) % 2 == 0 ? Rgb(120, 82, 50) : Rgb(222, 196, 150));
    }
  for (Square S : Moves) {
    const auto [X, Y] = Corner(S);
    I.FillCircle(X + Cell / 2, Y + Cell / 2, Cell * 0.2, Rgb(40, 170, 60));
  }
  for (Square S : Takes) {
    const auto [X, Y] = Corner(S);
    const double M = Cell * 0.25;
    // Two 3-pixel-thick strips inset by a quarter square cross corner to corner, forming the red X
    // that marks a capture.
    I.FillPolygons({{{X + M, Y + M + 3}, {X + M + 3, Y + M}, {X + Cell - M, Y + Cell - M - 3}, {X + Cell - M - 3, Y + Cell - M}}},
                   Rgb(200, 40, 30));
    I.FillPolygons({{{X + Cell - M - 3, Y + M}, {X + Cell - M, Y + M + 3}, {X + M + 3, Y + Cell - M}, {X + M, Y + Cell - M - 3}}},
                   Rgb(200, 40, 30));
  }
  const auto [X, Y] = Corner(At);
  // The dark copy, slightly larger and shifted a pixel right and down, is drawn first so the light
  // piece over it shows a dark outline.
  DrawPiece(I, Kind, X + Cell / 2 + 1, Y + Cell - 2, Cell * 0.9, Rgb(20, 16, 12));
  DrawPiece(I, Kind, X + Cell / 2, Y + Cell - 3, Cell * 0.86, Rgb(248, 240, 220));
  Save(I, "Textures/GUI/Rules/" + PieceName(Kind) + ".jpg");
}

// Walks each direction up to Reach steps; the break at the board edge stops that direction only.
// The rook on d4 with Reach 7 gets 3 + 4 + 4 + 3 = 14 squares.
std::vector<Square> Lines(Square From, const std::vector<std::pair<int, int>>& Directions, int Reach) {
  std::vector<Square> S;
  for (auto [Df, Dr] : Directions)
    for (int K = 1; K <= Reach; ++K) {
      const Square T{From.File + Df * K, From.Rank + Dr * K};
      if (T.File < 0 || T.File > 7 || T.Rank < 0 || T.Rank > 7) break;
      S.push_back(T);
    }
  return S;
}

void RulesPictures() {
  const std::vector<std::pair<int, int>> Straight{{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  const std::vector<std::pair<int, int>> Diagonal{{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  std::vector<std::pair<int, int>> All = Straight;
  All.insert(All.end(), Diagonal.begin(), Diagonal.end());
  const Square D4{3, 3};
  // White pawn on d2: advances to d3 and d4, captures on c3 and e3.
  RulesPicture(PieceKind::Pawn, {3, 1}, {{3, 2}, {3, 3}}, {{2, 2}, {4, 2}});
  RulesPicture(PieceKind::Rook, D4, Lines(D4, Straight, 7), {});
  // Reach 1 turns each knight jump into a single step, giving its eight squares from d4.
  RulesPicture(PieceKind::Knight, D4, Lines(D4, {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}}, 1), {});
  RulesPicture(PieceKind::Bishop, D4, Lines(D4, Diagonal, 7), {});
  RulesPicture(PieceKind::Queen, D4, Lines(D4, All, 7), {});
  // The king uses all eight directions at Reach 1.
  RulesPicture(PieceKind::King, D4, Lines(D4, All, 1), {});
}

// --- start-up cube and editor icons ------------------------------------------------------------

void Cube() {
  Image I = Paint(256, 256, [](double U, double V) {
    // Frequencies of 2 along U and 64 along V stretch the noise into brushed streaks.
    const double Brushed = Fractal(U * 2, V * 64, 2, 3, 71);
    Colour C = Mix(Rgb(70, 78, 92), Rgb(120, 130, 146), 0.3 + 0.5 * Brushed);
    // E is the distance to the nearest of the four frame lines at 0.11 and 0.89; the final mix
    // draws them in gold, about 0.012 wide.
    const double E = std::min({std::fabs(U - 0.11), std::fabs(U - 0.89), std::fabs(V - 0.11), std::fabs(V - 0.89)});
    const bool Inside = U > 0.11 && U < 0.89 && V > 0.11 && V < 0.89;
    if (Inside) C = Mix(Rgb(20, 24, 34), Rgb(40, 48, 70), V);
    return Mix(Rgb(200, 170, 90), C, Smooth(0.0, 0.012, E));
  });
  const Lettering Mark(SansBold, 46);
  Mark.DrawCentred(I, "Zelvo3D", 128, 144, Rgb(230, 190, 90));
  Save(I, "Cube.jpg");
}

void Icons() {
  Save(Image(16, 16, Rgb(255, 255, 255)), "System/Textures/White.bmp");
  const double S = 64;
  Image Trigger(64, 64, {0, 0, 0, 0});
  // Circles are drawn largest first; each later one covers the centre, leaving a bright ring of
  // width 6, a darker band and a bright core.
  Trigger.FillCircle(32, 32, 28, Rgb(60, 220, 90, 0.9));
  Trigger.FillCircle(32, 32, 22, Rgb(20, 60, 30, 0.5));
  Trigger.FillCircle(32, 32, 8, Rgb(60, 220, 90, 1));
  Save(Trigger, "System/Textures/Trigger.tga");
  Image Emitter(64, 64, {0, 0, 0, 0});
  for (int K = 0; K < 8; ++K) {
    // Each ray is a triangle with its tip at radius 30 and its base at radius 8, spanning ±0.25
    // radians; the core circle drawn after covers the bases.
    const double A = 2 * Pi * K / 8, B = A + 0.25, C = A - 0.25;
    Emitter.FillPolygons({{{32 + 30 * std::cos(A), 32 + 30 * std::sin(A)}, {32 + 8 * std::cos(B), 32 + 8 * std::sin(B)},
                           {32 + 8 * std::cos(C), 32 + 8 * std::sin(C)}}},
                         Rgb(255, 150, 40));
  }
  Emitter.FillCircle(32, 32, 9, Rgb(255, 220, 120));
  Save(Emitter, "System/Textures/Emitter.tga");
  Image Light(64, 64, {0, 0, 0, 0});
  for (int K = 0; K < 12; ++K) {
    const double A = 2 * Pi * K / 12;
    Light.FillPolygons({{{32 + 30 * std::cos(A), 32 + 30 * std::sin(A)}, {32 + 18 * std::cos(A + 0.18), 32 + 18 * std::sin(A + 0.18)},
                         {32 + 18 * std::cos(A - 0.18), 32 + 18 * std::sin(A - 0.18)}}},
                       Rgb(255, 236, 120));
  }
  Light.FillCircle(32, 32, 16, Rgb(255, 250, 200));
  Save(Light, "System/Textures/Light.tga");
  Image Sound(64, 64, {0, 0, 0, 0});
  Sound.FillPolygons({{{8, 24}, {18, 24}, {32, 10}, {32, 54}, {18, 40}, {8, 40}}}, Rgb(90, 160, 255));
  for (double R : {14.0, 22.0}) {
    std::vector<std::pair<double, double>> Arc;
    // Each arc is a closed band: 13 points out along radius R, then back along R + 4, over ±0.72
    // radians around (36, 32).
    for (int K = -6; K <= 6; ++K) Arc.push_back({36 + R * std::cos(K * 0.12), 32 + R * std::sin(K * 0.12)});
    for (int K = 6; K >= -6; --K) Arc.push_back({36 + (R + 4) * std::cos(K * 0.12), 32 + (R + 4) * std::sin(K * 0.12)});
    Sound.FillPolygons({Arc}, Rgb(90, 160, 255));
  }
  (void)S;
  Save(Sound, "System/Textures/Sound.tga");
}

// --- multi-stage textures ----------------------------------------------------------------------

std::string Ztx(int BlendMode, const std::vector<std::pair<std::string, int>>& Stages) {
  // The [Global] section is written once, then one [StageN] section per entry, numbered from 0 in
  // the order given, each with its own texture and blend mode.
  std::string S = "[Global]\nBlendMode=" + std::to_string(BlendMode) + "\nZWrite=1\nAlphaTest=0\nUseAnimation=0\n";
  for (size_t I = 0; I < Stages.size(); ++I) {
    S += "\n[Stage" + std::to_string(I) + "]\nEnabled=1\nTexture=" + Stages[I].first +
         "\nBlendMode=" + std::to_string(Stages[I].second) + "\nTextureCoor=0\n";
  }
  return S;
}

void MultiTextures() {
  // Colour operations: 0 selects the texture, 2 modulates it twice over (a brighter button).
  WriteTextFile(Root + "/Textures/GUI/ButtonOver.ztx", Ztx(0, {{"Textures\\GUI\\Button.jpg", 2}}));
  WriteTextFile(Root + "/Textures/GUI/ButtonCheckedOver.ztx", Ztx(0, {{"Textures\\GUI\\ButtonChecked.jpg", 2}}));
  // Blend mode 1 adds the glowing frames onto the board; depth writes stay off.
  WriteTextFile(Root + "/Textures/Misc/Green.ztx", Ztx(1, {{"Textures\\Misc\\GreenFrame.jpg", 0}}));
  WriteTextFile(Root + "/Textures/Misc/Blue.ztx", Ztx(1, {{"Textures\\Misc\\BlueFrame.jpg", 0}}));
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: make_textures DATA_FOLDER\n");
    return 2;
  }
  try {
    // Writers run in this order; one that throws stops all later ones, and files already written
    // stay in place.
    Root = Argv[1];
    Materials();
    Sprites();
    Interface();
    RulesPictures();
    Cube();
    Icons();
    MultiTextures();
  } catch (const std::exception& E) {
    // Any standard exception from a writer ends the run with code 1; a wrong argument count
    // returns 2 before anything is written.
    std::fprintf(stderr, "make_textures: %s\n", E.what());
    return 1;
  }
  return 0;
}
