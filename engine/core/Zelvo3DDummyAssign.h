#pragma once
// The engine's meaning of dummy variables: render-target cameras and the sky dummy.

namespace zelvo {

// Makes the render-target cameras and the sky dummy from the engine's dummies; does nothing yet.
void AssignDummyClasses();

}  // namespace zelvo
