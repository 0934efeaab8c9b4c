/*
 * Converts between the device's vertex and texture formats and what OpenGL and the shaders take:
 * vertex strides from FVF bits, semantics to attribute slots, texture formats to GL format, type
 * and swizzle, and single texels to and from 0xAARRGGBB. Float bits move through memcpy, so the
 * reinterpretation stays defined. DecodeTexel and EncodeTexel touch one texel at the pointer,
 * whose byte count the format fixes.
 */
#include "platform/gpu/gl/GlFormats.h"

#include <cstring>

#include "platform/gpu/gl/GlShaders.h"

namespace zelvo::gpu {

// Bytes per vertex: a pre-transformed position is four floats, otherwise three; a normal three
// floats; each colour four bytes; each texture set two floats. XYZ, diffuse and one set give 12 +
// 4 + 8 = 24.
uint32_t FvfStride(uint32_t Fvf) {
  uint32_t n = 0;
  if (Fvf & fvfXYZRHW) n += 16;
  else if (Fvf & fvfXYZ) n += 12;
  if (Fvf & fvfNormal) n += 12;
  if (Fvf & fvfDiffuse) n += 4;
  if (Fvf & fvfSpecular) n += 4;
  n += 8 * ((Fvf & fvfTexCountMask) >> fvfTexCountShift);
  return n;
}

uint32_t FloatBits(float Value) {
  uint32_t b;
  std::memcpy(&b, &Value, 4);
  return b;
}

// Here rather than beside the shaders, as the effect reader asks it too.
int AttributeOf(const std::string& Semantic) {
  if (Semantic == "POSITION") return attrPosition;
  if (Semantic == "NORMAL") return attrNormal;
  if (Semantic == "COLOR0") return attrDiffuse;
  if (Semantic == "COLOR1") return attrSpecular;
  // Any other semantic, TEXCOORD numbers from kMaxStages up included, gives -1.
  for (int i = 0; i < kMaxStages; ++i)
    if (Semantic == "TEXCOORD" + std::to_string(i)) return attrTex0 + i;
  return -1;
}

bool VertexFormatsCarry(const std::string& Semantic) { return AttributeOf(Semantic) >= 0; }

float BitsFloat(uint32_t Bits) {
  float f;
  std::memcpy(&f, &Bits, 4);
  return f;
}

TGlFormat GlFormatOf(TFormat Format) {
  TGlFormat f;
  // Unknown leaves f as constructed. X8R8G8B8, R8G8B8 and R5G6B5 swizzle alpha to one; L8 keeps
  // luminance in red and spreads it to all three colour channels.
  switch (Format) {
    case TFormat::A8R8G8B8:
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true};
      break;
    case TFormat::X8R8G8B8:
      f = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true};
      break;
    case TFormat::R8G8B8:
      f = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true};
      break;
    case TFormat::R5G6B5:
      f = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true};
      break;
    case TFormat::A4R4G4B4:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true};
      break;
    case TFormat::L8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false};
      break;
    case TFormat::D16:
      f = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},
           false};
      break;
    case TFormat::Unknown: break;
  }
  return f;
}

namespace {

uint32_t Expand(uint32_t v, int bits) {
  // Replicates the high bits into the low ones so that full scale stays full scale.
  const uint32_t x = v << (8 - bits);
  return x | (x >> bits);
}

// Little-endian whatever the host order.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Write16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

uint32_t DecodeTexel(TFormat Format, const uint8_t* t) {
  // Memory order is blue, green, red, alpha, so t[0] lands in the low byte; formats without alpha
  // read as opaque, and unlisted ones as 0.
  switch (Format) {
    case TFormat::A8R8G8B8: return t[0] | (t[1] << 8) | (t[2] << 16) | (uint32_t(t[3]) << 24);
    case TFormat::X8R8G8B8:
    case TFormat::R8G8B8: return t[0] | (t[1] << 8) | (t[2] << 16) | 0xFF000000u;
    case TFormat::R5G6B5: {
      const uint32_t v = Read16(t);
      return 0xFF000000u | (Expand(v >> 11, 5) << 16) | (Expand((v >> 5) & 63, 6) << 8) | Expand(v & 31, 5);
    }
    case TFormat::A4R4G4B4: {
      const uint32_t v = Read16(t);
      return (Expand(v >> 12, 4) << 24) | (Expand((v >> 8) & 15, 4) << 16) | (Expand((v >> 4) & 15, 4) << 8) |
             Expand(v & 15, 4);
    }
    case TFormat::L8: return 0xFF000000u | (t[0] << 16) | (t[0] << 8) | t[0];
    default: break;
  }
  return 0;
}

void EncodeTexel(TFormat Format, uint32_t c, uint8_t* t) {
  const uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  switch (Format) {
    case TFormat::A8R8G8B8:
    case TFormat::X8R8G8B8:
      t[0] = uint8_t(b); t[1] = uint8_t(g); t[2] = uint8_t(r); t[3] = uint8_t(a);
      break;
    case TFormat::R8G8B8:
      t[0] = uint8_t(b); t[1] = uint8_t(g); t[2] = uint8_t(r);
      break;
    // Low bits are dropped, so a round trip can change a colour, though full scale comes back full
    // through Expand.
    case TFormat::R5G6B5: Write16(t, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
    case TFormat::A4R4G4B4: Write16(t, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)); break;
    // The weights sum to 256, so white stays 255; alpha is dropped, and D16 and Unknown write
    // nothing.
    case TFormat::L8: t[0] = uint8_t((r * 77 + g * 150 + b * 29) >> 8); break;
    default: break;
  }
}

}  // namespace zelvo::gpu
