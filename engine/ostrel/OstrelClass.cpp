#include "engine/ostrel/OstrelClass.h"

#include <utility>

namespace zelvo {

struct TWndProcControlClass::THook {
  TWndMethod Saved;
  TCallback Callback;
};

namespace {

// What stands in the form's window procedure while hooked; a type of its own so that the hook can
// tell whether it is still the one installed.
struct THookedProc {
  using TCallback = TWndProcControlClass::TCallback;
  std::shared_ptr<TWndProcControlClass::THook> Hook;
  void operator()(const SDL_Event& Message) const {
    // Copies, so that the hook may go while its callback runs.
    const TCallback Callback = Hook->Callback;
    const TWndMethod Saved = Hook->Saved;
    if (Callback) Callback(Message, Saved);
    else if (Saved) Saved(Message);
  }
};

}  // namespace

TWndProcControlClass::TWndProcControlClass(TForm* Control, TCallback Callback)
    : FControl(Control), FHook(std::make_shared<THook>()) {
  FHook->Saved = FControl->WindowProc;
  FHook->Callback = std::move(Callback);
  FControl->WindowProc = THookedProc{FHook};
}

TWndProcControlClass::~TWndProcControlClass() {
  const THookedProc* Installed = FControl->WindowProc.target<THookedProc>();
  if (Installed && Installed->Hook == FHook) FControl->WindowProc = FHook->Saved;
  else FHook->Callback = nullptr;  // a later hook holds this one in its chain
}

}  // namespace zelvo
