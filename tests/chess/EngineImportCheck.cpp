// The game's declarations of the exports beside the library's own: a signature that differs
// between the two does not compile.
#include "chess/EngineImport.h"
#include "engine/api/EngineCamera.h"
#include "engine/api/EngineDummys.h"
#include "engine/api/EngineForm.h"
#include "engine/api/EngineFunctions.h"
#include "engine/api/EngineGUI.h"
#include "engine/api/EngineInput.h"
#include "engine/api/EngineLightFunctions.h"
#include "engine/api/EngineMeshFunctions.h"
#include "engine/api/EngineParticles.h"
#include "engine/api/EngineSound.h"
