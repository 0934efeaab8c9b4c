#pragma once
// The chess pieces' shapes: lathe profiles and the extra parts (crenellations, crown points, the
// mitre's cut, the knight's neck, head, ears and mane, the cross), built as objects in a frame
// with y up, the base at y = 0 and the piece standing on the origin. The same shapes give the
// flat silhouettes of the rules pictures.
#include <string>
#include <vector>

#include "Geometry.h"

namespace zelvo::datatools {

enum class PieceKind { Pawn, Rook, Knight, Bishop, Queen, King };

struct Point2 {
  double x = 0, y = 0;
};

// The piece textures hold two materials, one band of V above the other: the body's wood and the
// trim, the inlay that rings feet, collars and crowns and marks the tops that tell the pieces
// apart from above. Meshes map body faces into BodyBand and trim faces into TrimBand; a texture
// paints each material a little past its band, so that filtering never mixes the two.
struct TextureBand {
  double Low = 0, High = 0;
};
constexpr TextureBand BodyBand{0.02, 0.70}, TrimBand{0.80, 0.92};
// Where the textures change from body to trim; trim reaches as far past its band at the top.
constexpr double BandSeam = (BodyBand.High + TrimBand.Low) / 2;
constexpr double TrimPaintedTo = TrimBand.High + (TrimBand.Low - BandSeam);

// The piece's file name stem ("Pawn", ...).
std::string PieceName(PieceKind Kind);
// The piece's height above its base.
double PieceHeight(PieceKind Kind);
// The piece at one level of detail: 0 the finest, 2 the coarsest.
Object BuildPiece(PieceKind Kind, int Detail);
// The silhouette as seen from the side: polygons whose union is the piece (x across, y up).
std::vector<std::vector<Point2>> PieceSilhouette(PieceKind Kind);

// A profile point of a lathe: radius and height; Sharp starts a new ring of positions there, so
// that the normals do not smooth across the edge; Trim makes the stretch up to the next point trim.
struct ProfilePoint {
  double R = 0, H = 0;
  bool Sharp = false;
  bool Trim = false;
};

// Turns Profile (from the base's centre up the outside to the top) about the y axis in Segments
// steps. Rise, when given, adds a height that depends on the angle to the points whose index it
// names (crown points). V runs 0 to 1 along the profile, or, Banded, through the piece textures'
// bands: body stretches through BodyBand, each run of trim stretches across TrimBand.
struct LatheRise {
  std::vector<int> Points;
  double Amplitude = 0;
  int Waves = 0;
};
Object Lathe(const std::vector<ProfilePoint>& Profile, int Segments, const LatheRise* Rise = nullptr,
             bool Banded = false);

// A box from Min to Max with flat faces.
Object Box(Vec3 Min, Vec3 Max);

// Ear-clipping triangulation of a simple polygon given counter-clockwise; returns index triples.
std::vector<int> Triangulate(const std::vector<Point2>& Polygon);

}  // namespace zelvo::datatools
