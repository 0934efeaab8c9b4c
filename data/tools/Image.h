#pragma once
// RGBA images for the texture generators, with the few drawing operations they need, written as
// jpg, tga, bmp or png by the file name's extension.
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::datatools {

struct Colour {
  double R = 0, G = 0, B = 0, A = 1;  // 0..1
};

Colour Mix(Colour A, Colour B, double T);

class Image {
public:
  Image(int Width, int Height, Colour Fill = {});
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  Colour& At(int X, int Y) { return FPixels[static_cast<size_t>(Y) * FWidth + X]; }
  const Colour& At(int X, int Y) const { return FPixels[static_cast<size_t>(Y) * FWidth + X]; }
  // Blends C over the pixel with coverage Cover (0..1), alpha included.
  void Blend(int X, int Y, Colour C, double Cover);
  // Fills the polygons (even-odd, four samples a pixel in each direction); coordinates in pixels.
  void FillPolygons(const std::vector<std::vector<std::pair<double, double>>>& Polygons, Colour C);
  void FillRect(double X0, double Y0, double X1, double Y1, Colour C);
  void FillCircle(double Cx, double Cy, double Radius, Colour C);
  // Writes the image; the extension chooses the format (jpg at quality 90).
  void Save(const std::string& Path) const;

private:
  int FWidth, FHeight;
  std::vector<Colour> FPixels;
};

// Smooth value noise that tiles over Period cells, in 0..1.
double TileNoise(double X, double Y, int Period, uint32_t Seed);
// Sum of octaves of TileNoise, in 0..1.
double Fractal(double X, double Y, int Period, int Octaves, uint32_t Seed);

}  // namespace zelvo::datatools
