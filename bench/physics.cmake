# physics_bench: the menu's falling pieces through the engine's physics beside Bullet alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
zelvo_bench(physics_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhysicsStep.cpp LIBS ZelvoEngineCore PkgConfig::BENCH_BULLET)
