# Checks that PROGRAM takes from LIBRARY exactly the engine exports the game calls.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../engine/api/DynamicSymbols.cmake)
set(Calls
  Zelvo3DCameraGetPosition
  Zelvo3DCameraGetShake
  Zelvo3DCameraSetFOV
  Zelvo3DCameraSetMode
  Zelvo3DCameraSetPosition
  Zelvo3DCameraSetShake
  Zelvo3DCameraSetTargetPoint
  Zelvo3DClear
  Zelvo3DDummyForEach
  Zelvo3DDummyGetPosition
  Zelvo3DDummyGetVar
  Zelvo3DEmitterCreate
  Zelvo3DEmitterDelete
  Zelvo3DEmitterGetActiveParticleCount
  Zelvo3DEmitterGetPosition
  Zelvo3DEmitterSetEmitterData
  Zelvo3DEmitterSetEmitterType
  Zelvo3DEmitterSetEnabled
  Zelvo3DEmitterSetMovement
  Zelvo3DEmitterSetPosition
  Zelvo3DGUIAddButton
  Zelvo3DGUIAddCheckBox
  Zelvo3DGUIAddImage
  Zelvo3DGUIAddLabel
  Zelvo3DGUIAddWindow
  Zelvo3DGUIClear
  Zelvo3DGUIDeleteWindow
  Zelvo3DGUIGetChecked
  Zelvo3DGUIGetFont
  Zelvo3DGUISetChecked
  Zelvo3DGUISetFont
  Zelvo3DGUISetText
  Zelvo3DGUISetVisible
  Zelvo3DGetEngineState
  Zelvo3DGetPerformance
  Zelvo3DInit
  Zelvo3DInputASCIItoKey
  Zelvo3DInputCreateBinding
  Zelvo3DInputGetInput
  Zelvo3DLIghtDelete
  Zelvo3DLightCreate
  Zelvo3DLightSetColor
  Zelvo3DLightSetData
  Zelvo3DLightSetPosition
  Zelvo3DLoadMap
  Zelvo3DLog
  Zelvo3DMeshCreate
  Zelvo3DMeshDelete
  Zelvo3DMeshGetPosition
  Zelvo3DMeshGetVisible
  Zelvo3DMeshSetPhysicsData
  Zelvo3DMeshSetPhysicsEnabled
  Zelvo3DMeshSetPosition
  Zelvo3DMeshSetRotation
  Zelvo3DMeshSetVisible
  Zelvo3DRegisterConsoleEvent
  Zelvo3DRender
  Zelvo3DSetConsoleCallback
  Zelvo3DSetEngineState
  Zelvo3DSetExitCallback
  Zelvo3DSetIntroEndCallback
  Zelvo3DShowLog
  Zelvo3DSoundPlay
  Zelvo3DUnInit
)
dynamic_symbols(${PROGRAM} --undefined-only Imported)
dynamic_symbols(${LIBRARY} --defined-only Exported)
set(FromEngine ${Imported})
list(FILTER FromEngine INCLUDE REGEX "^Zelvo3D")
foreach(Name IN LISTS Imported)
  if(NOT Name MATCHES "^Zelvo3D" AND Name IN_LIST Exported)
    list(APPEND FromEngine ${Name})
  endif()
endforeach()
list(SORT FromEngine)
list(REMOVE_DUPLICATES FromEngine)
compare_names(FromEngine Calls Extra Missing)
list(LENGTH Calls Count)
if(Extra OR Missing OR NOT Count EQUAL 64)
  message(FATAL_ERROR "The program's engine imports differ.\nExtra: ${Extra}\nMissing: ${Missing}\n${Count} listed")
endif()
message(STATUS "${Count} engine imports")
