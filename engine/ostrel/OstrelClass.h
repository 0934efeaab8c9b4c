#pragma once
// Hooks a form's window procedure, as the device components need to see their window's events.
#include <functional>
#include <memory>

#include "platform/os/Classes.h"
#include "platform/os/Forms.h"

namespace zelvo {

// Puts a callback in place of a form's window procedure; the callback is handed every event and
// the procedure it replaced, and decides when that one runs. The destructor puts it back.
class TWndProcControlClass : public TObject {
public:
  using TCallback = std::function<void(const SDL_Event& Message, const TWndMethod& Saved)>;

  TWndProcControlClass(TForm* Control, TCallback Callback);
  // Hooks removed out of order still pass events on: this one then stops calling back and
  // forwards to the procedure it saved.
  ~TWndProcControlClass() override;

  TForm* Control() const { return FControl; }

  struct THook;

private:
  TForm* FControl;
  std::shared_ptr<THook> FHook;
};

}  // namespace zelvo
