#pragma once
// The model list; nothing in the system adds a model.
#include "platform/os/Classes.h"

namespace zelvo {

// The model list, always empty.
class TZelvo3D_ModelList : public TObject {
public:
  TZelvo3D_ModelList() = default;
  // Number of models: none.
  int Count() const;
  // Deletes every model; there are none.
  void Clear();
};

}  // namespace zelvo
