/*
 * Reads and writes single texels of texture level 0 by locking the level, turning X, Y into a byte
 * address through the pitch, and packing or unpacking the colour for the format. It also rounds a
 * long double to int32 with halves away from zero. Each pixel call locks and unlocks the level
 * once.
 */
#include "engine/ostrel/OstrelUtils.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zelvo {

using namespace gpu;

namespace {

// The texel's bytes in the locked level, nullptr when X, Y lie outside it.
uint8_t* TexelAt(const TLockedRect& Locked, const TSurfaceDesc& Desc, int X, int Y) {
  // Negative coordinates are rejected before the unsigned comparison, which would otherwise let
  // them wrap past the size check.
  if (X < 0 || Y < 0 || static_cast<uint32_t>(X) >= Desc.Width || static_cast<uint32_t>(Y) >= Desc.Height)
    return nullptr;
  // With pitch 1024 and a 4-byte format, X = 3 and Y = 2 give 2 * 1024 + 3 * 4 = 2060.
  return static_cast<uint8_t*>(Locked.Bits) + Y * Locked.Pitch + X * static_cast<int>(BytesPerPixel(Desc.Format));
}

// 16-bit texels are stored low byte first.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Write16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void PutTexturePixel(TTexture* Texture, int X, int Y, uint8_t R, uint8_t G, uint8_t B, uint8_t A) {
  TSurfaceDesc desc;
  TLockedRect locked;
  // When the description or the lock fails, it returns before UnlockRect, so only a locked level
  // is unlocked.
  if (!Texture || Failed(Texture->GetLevelDesc(0, desc)) || Failed(Texture->LockRect(0, locked, 0))) return;
  if (uint8_t* t = TexelAt(locked, desc, X, Y)) {
    switch (desc.Format) {
      case TFormat::R8G8B8: t[0] = B; t[1] = G; t[2] = R; break;
      case TFormat::A8R8G8B8:
      case TFormat::X8R8G8B8: t[0] = B; t[1] = G; t[2] = R; t[3] = A; break;
      // R = 255, G = 128, B = 0 pack as (31 << 11) | (32 << 5) | 0 = 0xFC00.
      case TFormat::R5G6B5: Write16(t, ((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3)); break;
      case TFormat::A4R4G4B4: Write16(t, ((A >> 4) << 12) | ((R >> 4) << 8) | ((G >> 4) << 4) | (B >> 4)); break;
      default: break;
    }
  }
  Texture->UnlockRect(0);
}

void GetTexturePixel(TTexture* Texture, int X, int Y, uint8_t& R, uint8_t& G, uint8_t& B, uint8_t& A) {
  // A is left as passed for formats without alpha, for failures and for texels outside the level.
  R = G = B = 0;
  TSurfaceDesc desc;
  TLockedRect locked;
  if (!Texture || Failed(Texture->GetLevelDesc(0, desc)) || Failed(Texture->LockRect(0, locked, lockReadOnly))) return;
  if (const uint8_t* t = TexelAt(locked, desc, X, Y)) {
    switch (desc.Format) {
      case TFormat::R8G8B8: R = t[2]; G = t[1]; B = t[0]; break;
      case TFormat::A8R8G8B8:
      case TFormat::X8R8G8B8: R = t[2]; G = t[1]; B = t[0]; A = t[3]; break;
      case TFormat::R5G6B5: {
        const uint16_t v = Read16(t);
        // The low bits are not refilled, so a stored 31 reads back as 248, not 255.
        R = static_cast<uint8_t>((v >> 11) << 3);
        G = static_cast<uint8_t>(((v >> 5) & 63) << 2);
        B = static_cast<uint8_t>((v & 31) << 3);
        break;
      }
      case TFormat::A4R4G4B4: {
        const uint16_t v = Read16(t);
        A = static_cast<uint8_t>((v >> 12) << 4);
        R = static_cast<uint8_t>(((v >> 8) & 15) << 4);
        G = static_cast<uint8_t>(((v >> 4) & 15) << 4);
        B = static_cast<uint8_t>((v & 15) << 4);
        break;
      }
      default: break;
    }
  }
  Texture->UnlockRect(0);
}

int32_t RoundHalfAway(long double Value) {
  constexpr long double kLimit = std::numeric_limits<int32_t>::max();
  // NaN gives 0; values at or beyond the int32 range clamp to its ends.
  if (std::isnan(Value)) return 0;
  if (Value >= kLimit) return std::numeric_limits<int32_t>::max();
  if (Value <= -kLimit) return std::numeric_limits<int32_t>::min();
  // Whole steps of 0.0001, exact halves to the even step, then the half away from zero in integers.
  const int save = std::fegetround();
  // llrint follows the current rounding mode, so nearest-even is set for the call and the caller's
  // mode is put back.
  std::fesetround(FE_TONEAREST);
  const long long steps = std::llrint(Value * 10000);
  std::fesetround(save);
  // Integer division truncates toward zero, so the added half moves halves away: 2.5 gives 25000
  // steps and (25000 + 5000) / 10000 = 3, while -2.5 gives (-25000 - 5000) / 10000 = -3.
  return static_cast<int32_t>(Value >= 0 ? (steps + 5000) / 10000 : (steps - 5000) / 10000);
}

}  // namespace zelvo
