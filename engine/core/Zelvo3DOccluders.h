#pragma once
// The static objects' triangles in a bounding-volume hierarchy, for the lightmapper's shadow rays.
// A query answers exactly as testing the segment against every triangle of the other objects with
// SegmentHitsPolygon would: the boxes are widened far enough that no triangle the test would report
// is ever pruned, and the triangles that remain are tested with SegmentHitsPolygon itself.
#include <cstdint>
#include <vector>

#include "engine/core/Zelvo3DUtils.h"

namespace zelvo {

class TZelvo3D_Geometry;

class TZelvo3D_Occluders {
public:
  // Takes a copy of every triangle of every static object; later changes to the objects are not seen.
  void Build(const TZelvo3D_Geometry& Geometry);
  // Whether the segment From-To passes through a triangle of an object other than SkipObject.
  bool Blocks(const TZelvo3D_Vector& From, const TZelvo3D_Vector& To, int SkipObject) const;
  // Number of triangles that can block anything.
  int Count() const { return static_cast<int>(FTriangles.size()); }

private:
  struct TBox {
    float Min[3];
    float Max[3];
  };
  struct TTriangle {
    std::vector<TZelvo3D_Vector> Corners;  // as SegmentHitsPolygon takes them
    TBox Box;                              // widened, see Build
    float Normal[3];                       // the unit normal SegmentHitsPolygon finds
    int Object;
  };
  struct TNode {
    TBox Box;
    float NormalMin[3], NormalMax[3];
    int Object;  // the one object all its triangles belong to, -1 for several
    int First;   // leaf: first triangle; inner node: the second child (the first follows the node)
    int Count;   // leaf: number of triangles; 0 for an inner node
  };
  struct TQuery;

  int BuildNode(int First, int Count);
  bool NodeMayBlock(const TNode& Node, const TQuery& Query) const;
  bool TriangleBlocks(const TTriangle& Triangle, const TQuery& Query) const;

  std::vector<TTriangle> FTriangles;
  std::vector<TNode> FNodes;
  float FScale = 0;  // largest coordinate of any corner, for the rounding margins
};

}  // namespace zelvo
