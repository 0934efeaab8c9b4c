#pragma once
// The model list; nothing in the system makes a model, so it stays empty.
#include <memory>
#include <vector>

#include "engine/core/Zelvo3DDefaultActor.h"
#include "platform/os/Classes.h"

namespace zelvo {

// A bone of a model; never made.
class TZelvo3D_Bone : public TZelvo3D_DefaultActor {};

// A model; never made.
class TZelvo3D_Model : public TZelvo3D_DefaultActor {};

// The model list, always empty.
class TZelvo3D_ModelList : public TObject {
public:
  TZelvo3D_ModelList() = default;
  // Number of models.
  int Count() const;
  // Deletes every model.
  void Clear();

  std::vector<std::unique_ptr<TZelvo3D_Model>> Models;
};

}  // namespace zelvo
