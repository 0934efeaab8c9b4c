#pragma once
// The engine's own meaning of the dummy variable "Engine.Class": render-target cameras and the sky
// dummy.

namespace zelvo {

// Makes the engine's render-target cameras again from its dummies and gives the render object the
// last "SkyboxInfo" dummy (a previous sky dummy stays when there is none).
void AssignDummyClasses();

}  // namespace zelvo
