/*
 * Holds 1000001 screen vertices and follows a screen component through component notifications,
 * taking a screen when one is inserted and dropping it when that screen is removed.
 */
#include "engine/ostrel/OstrelPrimitives.h"

#include "engine/ostrel/OstrelScreen.h"

namespace zelvo {

TOstrelPrimitives::TOstrelPrimitives(TComponent* AOwner)
    : TComponent(AOwner), Vertices(VertexCount, TZelvo3D_ScreenVertex{0, 0, 0, 1, 0, 0, 0}) {
  // Without this call, Notification would not hear about screens inserted or removed.
  RequestNotifications();
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    Vertices[static_cast<size_t>(i)].U = uv[i][0];
    Vertices[static_cast<size_t>(i)].V = uv[i][1];
  }
}

void TOstrelPrimitives::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  auto* screen = dynamic_cast<TOstrelScreen*>(AComponent);
  if (!screen) return;
  // Only the first screen is taken; later insertions leave it unchanged.
  if (Operation == TOperation::opInsert && !FOstrelScreen) FOstrelScreen = screen;
  // Another screen's removal does not affect the one held.
  if (Operation == TOperation::opRemove && FOstrelScreen == screen) FOstrelScreen = nullptr;
}

}  // namespace zelvo
