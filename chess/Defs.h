#pragma once
// Small geometric routines the parts of the 3D game share, and the mapping between the board's
// squares and the cells of the 3D board: cell (x, y) stands at world point (x * 10, height, y * 10),
// file a at x 7, file h at x 0, rank 8 at y 0 and rank 1 at y 7.
#include <cstdint>

#include "chess/ChessBrd.h"
#include "engine/api/EngineBoundary.h"

namespace zelvo {

struct TCell {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TCell&) const = default;
};

// The cell of a board square A8..H1.
TCell SquareToCell(Square S);
// The board square of a cell (0..7 each).
Square CellToSquare(int32_t X, int32_t Y);
inline Square CellToSquare(TCell C) { return CellToSquare(C.X, C.Y); }

// Moves Point the fraction DeltaTime / Time of its way to Target. The fraction is capped at 1, so a
// frame longer than Time lands on the target; a Time of 0 or less jumps there, and a DeltaTime of 0
// or less leaves the point where it is.
void GlideToward(TZelvo3D_Vector& Point, const TZelvo3D_Vector& Target, float Time, float DeltaTime);

// The distance of (X1, Z1) and (X2, Z2) in the horizontal plane.
float PlanarDistance(float X1, float Z1, float X2, float Z2);

}  // namespace zelvo
