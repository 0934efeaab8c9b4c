#pragma once
// The primitives component of the screen: a large store of pre-transformed vertices that hangs on a
// screen component. The lightmapper makes one; nothing draws with it.
#include <vector>

#include "engine/core/Zelvo3DVertexDefs.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;

class TOstrelPrimitives : public TComponent {
public:
  static constexpr size_t VertexCount = 1000001;

  // Filled; every vertex has RHW 1, the first four the texture coordinates of a unit square.
  explicit TOstrelPrimitives(TComponent* AOwner);

  bool Filled() const { return FFilled; }
  void SetFilled(bool Value) { FFilled = Value; }
  TOstrelScreen* OstrelScreen() const { return FOstrelScreen; }
  void SetOstrelScreen(TOstrelScreen* Value) { FOstrelScreen = Value; }

  // The vertices, 28 bytes each.
  std::vector<TZelvo3D_ScreenVertex> Vertices;

protected:
  // Takes a screen inserted beside it when it has none; forgets its screen when that one goes.
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  bool FFilled = true;
  TOstrelScreen* FOstrelScreen = nullptr;
};

}  // namespace zelvo
