#pragma once
// The attach list; nothing in the system adds an entry.
#include "platform/os/Classes.h"

namespace zelvo {

// The attach list, always empty.
class TZelvo3D_AttachList : public TObject {
public:
  TZelvo3D_AttachList() = default;
  // Empties the list; it is empty.
  void Clear();
  // Walks the list once per frame; nothing to walk.
  void Update();
};

}  // namespace zelvo
