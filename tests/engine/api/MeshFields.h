#pragma once
// A mesh instance's placement as a host reads it through the exports.
#include "engine/api/EngineMeshFunctions.h"

namespace zelvo::host {

// Three floats read back; they start as markers.
struct TVec {
  float X = -7, Y = -7, Z = -7;
  bool operator==(const TVec&) const = default;
};

inline TVec Position(void* H) {
  TVec V;
  Zelvo3DMeshGetPosition(H, &V.X, &V.Y, &V.Z);
  return V;
}
inline TVec Rotation(void* H) {
  TVec V;
  Zelvo3DMeshGetRotation(H, &V.X, &V.Y, &V.Z);
  return V;
}
inline TVec Scale(void* H) {
  TVec V;
  Zelvo3DMeshGetScale(H, &V.X, &V.Y, &V.Z);
  return V;
}

}  // namespace zelvo::host
