/*
 * Draws into a floating-point RGBA image and saves it. FillRect and FillCircle turn their shapes
 * into polygons for FillPolygons, which measures each pixel's coverage with 4x4 samples and hands
 * it to Blend. Blend lays a colour over the pixel with straight, not premultiplied, alpha. Save
 * turns the pixels into bytes in the format the extension names. TileNoise smooths hashed lattice
 * values that wrap every Period cells so that textures tile, and Fractal adds octaves of it.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include <stb_image_write.h>

namespace zelvo::datatools {

Colour Mix(Colour A, Colour B, double T) {
  return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T, A.A + (B.A - A.A) * T};
}

Image::Image(int Width, int Height, Colour Fill)
    : FWidth(Width), FHeight(Height), FPixels(static_cast<size_t>(Width) * Height, Fill) {}

void Image::Blend(int X, int Y, Colour C, double Cover) {
  // Pixels off the image and zero coverage are ignored, so shapes may lie partly outside.
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight || Cover <= 0) return;
  Colour& D = At(X, Y);
  const double A = std::clamp(C.A * Cover, 0.0, 1.0);
  // The "over" rule: white at alpha 0.5 over opaque black gives OutA = 0.5 + 1 * 0.5 = 1 and R =
  // (0.5 + 0) / 1 = 0.5.
  const double OutA = A + D.A * (1 - A);
  // When both colours are fully transparent, the source colour is kept at alpha 0 rather than
  // dividing by zero.
  if (OutA <= 0) {
    D = {C.R, C.G, C.B, 0};
    return;
  }
  D.R = (C.R * A + D.R * D.A * (1 - A)) / OutA;
  D.G = (C.G * A + D.G * D.A * (1 - A)) / OutA;
  D.B = (C.B * A + D.B * D.A * (1 - A)) / OutA;
  D.A = OutA;
}

void Image::FillPolygons(const std::vector<std::vector<std::pair<double, double>>>& Polygons, Colour C) {
  constexpr int S = 4;
  double MinY = 1e9, MaxY = -1e9;
  for (const auto& P : Polygons)
    for (const auto& V : P) MinY = std::min(MinY, V.second), MaxY = std::max(MaxY, V.second);
  const int Y0 = std::max(0, static_cast<int>(std::floor(MinY))), Y1 = std::min(FHeight - 1, static_cast<int>(MaxY));
  std::vector<double> Cover(FWidth);
  for (int Y = Y0; Y <= Y1; ++Y) {
    std::fill(Cover.begin(), Cover.end(), 0.0);
    for (int Sy = 0; Sy < S; ++Sy) {
      // Four sample lines to a row; row 10 samples at 10.125, 10.375, 10.625 and 10.875.
      const double Yc = Y + (Sy + 0.5) / S;
      std::vector<double> Xs;
      for (const auto& P : Polygons)
        for (size_t I = 0; I < P.size(); ++I) {
          const auto A = P[I], B = P[(I + 1) % P.size()];
          // An edge counts only when its ends lie on opposite sides of the sample line, so
          // horizontal edges never divide by zero, and a vertex on the line is counted once.
          if ((A.second <= Yc) != (B.second <= Yc))
            Xs.push_back(A.first + (Yc - A.second) / (B.second - A.second) * (B.first - A.first));
        }
      // Sorted crossings pair up into spans of the inside, taken across all polygons together, so
      // a polygon inside another cuts a hole.
      std::sort(Xs.begin(), Xs.end());
      for (size_t I = 0; I + 1 < Xs.size(); I += 2)
        for (int X = std::max(0, static_cast<int>(Xs[I])); X <= std::min(FWidth - 1, static_cast<int>(Xs[I + 1])); ++X)
          for (int Sx = 0; Sx < S; ++Sx) {
            const double Xc = X + (Sx + 0.5) / S;
            // Each sample inside a span adds 1/16, so a fully covered pixel reaches 1.
            if (Xc >= Xs[I] && Xc < Xs[I + 1]) Cover[X] += 1.0 / (S * S);
          }
    }
    for (int X = 0; X < FWidth; ++X) Blend(X, Y, C, Cover[X]);
  }
}

void Image::FillRect(double X0, double Y0, double X1, double Y1, Colour C) {
  FillPolygons({{{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}}}, C);
}

void Image::FillCircle(double Cx, double Cy, double Radius, Colour C) {
  std::vector<std::pair<double, double>> P;
  // A 48-sided polygon stands for the circle.
  for (int I = 0; I < 48; ++I) {
    const double A = 2 * 3.14159265358979 * I / 48;
    P.push_back({Cx + Radius * std::cos(A), Cy + Radius * std::sin(A)});
  }
  FillPolygons({P}, C);
}

void Image::Save(const std::string& Path) const {
  const std::filesystem::path P(Path);
  if (P.has_parent_path()) std::filesystem::create_directories(P.parent_path());
  std::string Ext = P.extension().string();
  std::transform(Ext.begin(), Ext.end(), Ext.begin(), [](unsigned char C) { return std::tolower(C); });
  // Only tga and png keep alpha; jpg and bmp get three channels.
  const bool Alpha = Ext == ".tga" || Ext == ".png";
  const int Channels = Alpha ? 4 : 3;
  std::vector<unsigned char> Bytes;
  Bytes.reserve(FPixels.size() * Channels);
  auto Byte = [](double V) { return static_cast<unsigned char>(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
  for (const Colour& C : FPixels) {
    Bytes.push_back(Byte(C.R));
    Bytes.push_back(Byte(C.G));
    Bytes.push_back(Byte(C.B));
    if (Alpha) Bytes.push_back(Byte(C.A));
  }
  int Ok = 0;
  if (Ext == ".jpg") {
    Ok = stbi_write_jpg(Path.c_str(), FWidth, FHeight, Channels, Bytes.data(), 90);
  } else if (Ext == ".tga") {
    // This is a global setting of the stb writer, so TGA files are written without RLE
    // compression.
    stbi_write_tga_with_rle = 0;
    Ok = stbi_write_tga(Path.c_str(), FWidth, FHeight, Channels, Bytes.data());
  } else if (Ext == ".bmp") {
    Ok = stbi_write_bmp(Path.c_str(), FWidth, FHeight, Channels, Bytes.data());
  } else if (Ext == ".png") {
    Ok = stbi_write_png(Path.c_str(), FWidth, FHeight, Channels, Bytes.data(), FWidth * Channels);
  }
  // Any other extension leaves Ok at 0 and throws, after the folders have been created.
  if (!Ok) throw std::runtime_error("cannot write " + Path);
}

namespace {

uint32_t Hash(int X, int Y, uint32_t Seed) {
  uint32_t H = static_cast<uint32_t>(X) * 374761393u + static_cast<uint32_t>(Y) * 668265263u + Seed * 2246822519u;
  H = (H ^ (H >> 13)) * 1274126177u;
  return H ^ (H >> 16);
}

double Lattice(int X, int Y, int Period, uint32_t Seed) {
  // Wraps negative coordinates as well: X = -1 with Period 4 gives 3, so the lattice repeats and
  // the noise tiles.
  X = ((X % Period) + Period) % Period;
  Y = ((Y % Period) + Period) % Period;
  // The hash's low 24 bits are scaled onto 0..1.
  return (Hash(X, Y, Seed) & 0xFFFFFF) / double(0xFFFFFF);
}

}  // namespace

double TileNoise(double X, double Y, int Period, uint32_t Seed) {
  const int X0 = static_cast<int>(std::floor(X)), Y0 = static_cast<int>(std::floor(Y));
  const double Fx = X - X0, Fy = Y - Y0;
  // Smoothstep weights 3f² - 2f³ make the slope zero at the cell edges; f = 0.25 gives 0.15625.
  const double Sx = Fx * Fx * (3 - 2 * Fx), Sy = Fy * Fy * (3 - 2 * Fy);
  const double A = Lattice(X0, Y0, Period, Seed), B = Lattice(X0 + 1, Y0, Period, Seed);
  const double C = Lattice(X0, Y0 + 1, Period, Seed), D = Lattice(X0 + 1, Y0 + 1, Period, Seed);
  return (A + (B - A) * Sx) + ((C + (D - C) * Sx) - (A + (B - A) * Sx)) * Sy;
}

double Fractal(double X, double Y, int Period, int Octaves, uint32_t Seed) {
  double Sum = 0, Amp = 1, Norm = 0;
  for (int O = 0; O < Octaves; ++O) {
    // Each octave doubles the frequency and the period, so it still tiles over the same image. It
    // also halves the amplitude and moves the seed to get its own lattice.
    Sum += TileNoise(X, Y, Period, Seed + O * 101) * Amp;
    Norm += Amp;
    Amp *= 0.5;
    X *= 2;
    Y *= 2;
    Period *= 2;
  }
  // Dividing by the sum of the amplitudes keeps the result within 0..1; three octaves give Norm =
  // 1.75.
  return Sum / Norm;
}

}  // namespace zelvo::datatools
