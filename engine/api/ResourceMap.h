#pragma once
// The engine's own start-up scene: a turning, lit, bevelled cube frame with six panels inside and
// two lines of text, built from a map text and two mesh texts held in the library. Only its
// texture, "Cube.jpg", comes from the host's data folder.
#include <string>

namespace zelvo {

// Builds the scene while the start-up gate is closed, opening the gate for the build only;
// nothing otherwise.
void BuildIntro();
// The map "Resource.map": its two lights and the level script "LogoRotate" that turns the meshes.
std::string BuildResourceMapText();
// The mesh "Box.mesh": the bevelled cube frame of edge 25.
std::string BuildBoxMeshText();
// The mesh "Win.mesh": six square panels inside the frame.
std::string BuildWinMeshText();
// Adds a built mesh of one level read from MeshText to the engine's mesh list under MeshName; a
// text that cannot be read or built shows "Error @ " + MeshName and the build goes on.
void RegisterResourceMesh(const std::string& MeshName, const std::string& MeshText);

}  // namespace zelvo
