#pragma once
// Image files written in memory, for tests that load textures from a data folder.
#include "tests/support/ImageWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::test {

// stb's writer callback: appends to the std::string at Context.
inline void Append(void* Context, void* Data, int Size) {
  static_cast<std::string*>(Context)->append(static_cast<const char*>(Data), static_cast<size_t>(Size));
}

// A PNG of Width x Height pixels given as R, G, B, A bytes, row 0 the top.
inline std::string PngFile(int Width, int Height, const std::vector<uint8_t>& Rgba) {
  std::string Out;
  stbi_write_png_to_func(Append, &Out, Width, Height, 4, Rgba.data(), Width * 4);
  return Out;
}

}  // namespace zelvo::test
