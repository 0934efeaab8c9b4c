#pragma once
// How each surface format is stored in OpenGL and converted to and from 0xAARRGGBB.
#include <epoxy/gl.h>

#include <cstdint>

#include "platform/gpu/Gpu.h"

namespace zelvo::gpu {

struct TGlFormat {
  GLenum Internal = 0;       // texture or renderbuffer format
  GLenum Format = 0;         // upload format of the texel bytes
  GLenum Type = 0;           // upload type of the texel bytes
  GLint Swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool Renderable = false;   // can be a render target
};

// The OpenGL description of a format; Internal is 0 for formats that have none.
TGlFormat GlFormatOf(TFormat Format);
// One texel of Format at Texel, as 0xAARRGGBB (missing channels read as 1, luminance spread to r, g, b).
uint32_t DecodeTexel(TFormat Format, const uint8_t* Texel);
// Writes Argb into one texel of Format.
void EncodeTexel(TFormat Format, uint32_t Argb, uint8_t* Texel);

}  // namespace zelvo::gpu
