/*
 * A control that paints into its own canvas and copies it onto its parent form's window surface,
 * seeing the form's events by chaining a hook into the form's WindowProc. SetParent moves the hook
 * from the old form to the new one and repaints. Invalidate runs Paint into FCanvas, then Present
 * composites FCanvas and an overlay into FFrame and blits it at FLeft, FTop. WndProc turns window
 * events into repaints and mouse events into control-relative MouseDown, MouseMove, MouseUp and
 * Click calls. It also drives a drag through the phases None, Pending and Dragging via BeginDrag,
 * DragTo and EndDrag.
 */
#include "platform/os/Controls.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/os/Forms.h"

namespace zelvo {

namespace {

// Reads SDL's modifier state at call time, not from the event; either the left or the right key
// sets the one flag.
TShiftState KeysHeld() {
  const SDL_Keymod Mod = SDL_GetModState();
  TShiftState Shift = 0;
  if (Mod & KMOD_SHIFT) Shift |= ssShift;
  if (Mod & KMOD_ALT) Shift |= ssAlt;
  if (Mod & KMOD_CTRL) Shift |= ssCtrl;
  return Shift;
}

// Takes a mask like motion.state or SDL_GetMouseState's result; buttons other than left, right and
// middle are dropped.
TShiftState ButtonsHeld(uint32_t Mask) {
  TShiftState Shift = 0;
  if (Mask & SDL_BUTTON_LMASK) Shift |= ssLeft;
  if (Mask & SDL_BUTTON_RMASK) Shift |= ssRight;
  if (Mask & SDL_BUTTON_MMASK) Shift |= ssMiddle;
  return Shift;
}

// False for any other button, so WndProc ignores its press and release entirely.
bool ButtonOf(uint8_t SdlButton, TMouseButton& Button) {
  switch (SdlButton) {
    case SDL_BUTTON_LEFT: Button = TMouseButton::mbLeft; return true;
    case SDL_BUTTON_RIGHT: Button = TMouseButton::mbRight; return true;
    case SDL_BUTTON_MIDDLE: Button = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}

TShiftState FlagOf(TMouseButton Button) {
  switch (Button) {
    case TMouseButton::mbLeft: return ssLeft;
    case TMouseButton::mbRight: return ssRight;
    default: return ssMiddle;
  }
}

// Cursors are created on first use and kept for the life of the process, one slot per TCursor
// value; values not listed get the arrow.
SDL_Cursor* SystemCursor(TCursor Cursor) {
  static SDL_Cursor* Made[6] = {};
  SDL_SystemCursor Id = SDL_SYSTEM_CURSOR_ARROW;
  switch (Cursor) {
    case TCursor::crSizeNWSE: Id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case TCursor::crSizeNS: Id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case TCursor::crSizeWE: Id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case TCursor::crDrag: Id = SDL_SYSTEM_CURSOR_HAND; break;
    default: break;
  }
  SDL_Cursor*& Slot = Made[static_cast<int>(Cursor)];
  // A failed creation leaves the slot null, so it is tried again next time and ApplyCursor leaves
  // the cursor as it is.
  if (!Slot) Slot = SDL_CreateSystemCursor(Id);
  return Slot;
}

}  // namespace

TGraphicControl::TGraphicControl(TComponent* AOwner) : TComponent(AOwner) {}

TGraphicControl::~TGraphicControl() { Unhook(); }

void TGraphicControl::SetParent(TForm* Value) {
  if (Value == FParent) return;
  // Unhook must run before FParent changes, because it writes the saved procedure back into the
  // current parent; a null Value just detaches.
  Unhook();
  FParent = Value;
  Hook();
  Invalidate();
}

void TGraphicControl::Hook() {
  if (!FParent) return;
  // Hooks chain: each control runs first and then passes the event to whatever procedure was
  // installed before it. Because Unhook writes back exactly that saved procedure, controls on one
  // form must unhook in the reverse order of hooking to keep the chain whole.
  FSavedProc = FParent->WindowProc;
  FParent->WindowProc = [this](const SDL_Event& Message) {
    // A handler may free the control; the form's own procedure still gets the event.
    const std::function<void(const SDL_Event&)> Next = FSavedProc;
    WndProc(Message);
    if (Next) Next(Message);
  };
  FHooked = true;
}

void TGraphicControl::Unhook() {
  // Without a hook this does nothing, so the destructor and a first SetParent are fine.
  if (!FHooked) return;
  FParent->WindowProc = FSavedProc;
  FSavedProc = nullptr;
  FHooked = false;
}

void TGraphicControl::SetWidth(int Value) {
  if (Value == FWidth) return;
  FWidth = Value;
  // Repaints at once when showing; the canvas itself changes size only when SizeCanvas runs.
  Invalidate();
}

void TGraphicControl::SetHeight(int Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Invalidate();
}

void TGraphicControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  // Outside the control the new cursor waits until the mouse next enters.
  if (FInside) ApplyCursor();
}

void TGraphicControl::ApplyCursor() {
  if (!Showing()) return;
  if (SDL_Cursor* C = SystemCursor(FCursor)) SDL_SetCursor(C);
}

bool TGraphicControl::Showing() const { return FParent && FParent->Visible() && FParent->Handle(); }

void TGraphicControl::SizeCanvas() {
  if (FCanvas.Width() != FWidth || FCanvas.Height() != FHeight) FCanvas.SetSize(FWidth, FHeight);
}

void TGraphicControl::Invalidate() {
  // A paint that sets the control's size must not start another.
  if (!Showing() || FPainting) return;
  FPainting = true;
  Paint();
  FPainting = false;
  // Present stays outside the guard, so a nested Invalidate that was skipped still ends in one
  // present.
  Present();
}

void TGraphicControl::Present() {
  if (!Showing() || FCanvas.Empty()) return;
  SDL_Surface* Window = SDL_GetWindowSurface(FParent->Handle());
  if (!Window) return;
  if (FFrame.Width() != FCanvas.Width() || FFrame.Height() != FCanvas.Height())
    FFrame.SetSize(FCanvas.Width(), FCanvas.Height());
  // The overlay is drawn on a fresh copy each time, so FCanvas keeps the painted picture while the
  // overlay changes from present to present.
  FFrame.Draw(0, 0, FCanvas);
  // The origin shifts window coordinates into the frame: with the control at (100, 50), an overlay
  // point at window (120, 60) lands at frame (20, 10).
  DrawOverlay(FFrame, -FLeft, -FTop);
  // The surface wraps the frame's pixels without copying them and is freed right after the blit.
  SDL_Surface* Source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(FFrame.Data()), FFrame.Width(),
                                                           FFrame.Height(), 32, FFrame.Stride(), SDL_PIXELFORMAT_RGB888);
  if (!Source) return;
  SDL_Rect Target{FLeft, FTop, FFrame.Width(), FFrame.Height()};
  SDL_BlitSurface(Source, nullptr, Window, &Target);
  SDL_FreeSurface(Source);
  SDL_UpdateWindowSurface(FParent->Handle());
}

void TGraphicControl::WndProc(const SDL_Event& Message) {
  switch (Message.type) {
    case SDL_WINDOWEVENT:
      switch (Message.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Invalidate();
          break;
        case SDL_WINDOWEVENT_LEAVE:
          // Clearing FInside makes the next motion inside set the cursor again.
          FInside = false;
          break;
        default: break;
      }
      return;
    case SDL_KEYDOWN:
      if (Message.key.keysym.sym == SDLK_ESCAPE && FDragState != TDragPhase::None) {
        EndDrag(false);
        // Presents so that a drag overlay is drawn away.
        Present();
      }
      return;
    default: break;
  }

  const bool Motion = Message.type == SDL_MOUSEMOTION;
  const bool Down = Message.type == SDL_MOUSEBUTTONDOWN;
  const bool Up = Message.type == SDL_MOUSEBUTTONUP;
  if (!Motion && !Down && !Up) return;
  // Control-relative coordinates: window (130, 70) with FLeft 100 and FTop 50 gives (30, 20).
  const int X = (Motion ? Message.motion.x : Message.button.x) - FLeft;
  const int Y = (Motion ? Message.motion.y : Message.button.y) - FTop;
  const bool Inside = X >= 0 && Y >= 0 && X < FWidth && Y < FHeight;
  // Outside events go on only while a button is captured or a drag runs, so a release outside
  // still reaches the control.
  if (!Inside && !FCaptured && FDragState == TDragPhase::None) {
    FInside = false;
    return;
  }

  if (Motion) {
    if (Inside && !FInside) {
      FInside = true;
      ApplyCursor();
    }
    FInside = Inside;
    const TShiftState Shift = KeysHeld() | ButtonsHeld(Message.motion.state);
    // Moving the drag first lets a Pending drag that crosses its threshold become Dragging and
    // hide this move from MouseMove.
    if (FDragState != TDragPhase::None) DragTo(X, Y, Inside);
    // A running drag takes the mouse; the control sees its moves again once it ends.
    if (FDragState != TDragPhase::Dragging) MouseMove(Shift, X, Y);
  } else {
    TMouseButton Button;
    if (!ButtonOf(Message.button.button, Button)) return;
    if (Down) {
      FCaptured = true;
      // Records the press point so that a BeginDrag called from MouseDown starts there.
      FDragPoint = {X, Y};
      // FlagOf adds the pressed button to the shift state explicitly.
      MouseDown(Button, KeysHeld() | ButtonsHeld(SDL_GetMouseState(nullptr, nullptr)) | FlagOf(Button), X, Y);
    } else {
      FCaptured = false;
      if (FDragState == TDragPhase::Dragging) {
        FDragPoint = {X, Y};
        // A drop needs both the last DragOver's acceptance and a release inside the control.
        FDragAccepted = FDragAccepted && Inside;
        EndDrag(true);
      } else {
        // A Pending drag that never crossed its threshold ends silently and the release acts as a
        // normal click.
        FDragState = TDragPhase::None;
        // The released button is taken out of the shift state.
        const TShiftState Shift = KeysHeld() | (ButtonsHeld(SDL_GetMouseState(nullptr, nullptr)) & ~FlagOf(Button));
        MouseUp(Button, Shift, X, Y);
        if (Inside && Button == TMouseButton::mbLeft) Click();
      }
    }
  }
  // Every handled mouse event presents, so an overlay follows the mouse.
  Present();
}

void TGraphicControl::MouseDown(TMouseButton, TShiftState, int, int) {}

void TGraphicControl::MouseMove(TShiftState, int, int) {}

void TGraphicControl::MouseUp(TMouseButton, TShiftState, int, int) {}

// Rejects every drop unless overridden.
void TGraphicControl::DragOver(TObject*, int, int, TDragState, bool& Accept) { Accept = false; }

void TGraphicControl::BeginDrag(bool Immediate, int Threshold) {
  // A negative Threshold means DragThreshold.
  FDragThreshold = Threshold < 0 ? DragThreshold : Threshold;
  FDragStart = FDragPoint;
  FDragAccepted = false;
  // Immediate goes straight to Dragging with a dsDragEnter at the press point; otherwise the drag
  // stays Pending until DragTo sees enough movement.
  FDragState = Immediate ? TDragPhase::Dragging : TDragPhase::Pending;
  if (Immediate) {
    bool Accept = false;
    DragOver(this, FDragPoint.X, FDragPoint.Y, TDragState::dsDragEnter, Accept);
    FDragAccepted = Accept;
  }
}

void TGraphicControl::DragTo(int X, int Y, bool Inside) {
  FDragPoint = {X, Y};
  TDragState State = TDragState::dsDragMove;
  if (FDragState == TDragPhase::Pending) {
    // Movement on either axis starts the drag: with threshold 5 from (10, 10), (14, 14) stays
    // pending while (15, 10) starts it.
    if (std::abs(X - FDragStart.X) < FDragThreshold && std::abs(Y - FDragStart.Y) < FDragThreshold) return;
    FDragState = TDragPhase::Dragging;
    State = TDragState::dsDragEnter;
  }
  // Only this control takes drops: outside it there is nowhere to drop.
  bool Accept = false;
  // Outside, Accept stays false, so a release there cancels.
  if (Inside) DragOver(this, X, Y, State, Accept);
  FDragAccepted = Accept;
}

void TGraphicControl::EndDrag(bool Drop) {
  const bool WasDragging = FDragState == TDragPhase::Dragging;
  // Cleared before the callbacks, so DragDrop and DragCanceled see no running drag; a Pending drag
  // ends without either.
  FDragState = TDragPhase::None;
  if (!WasDragging) return;
  if (Drop && FDragAccepted) DragDrop(this, FDragPoint.X, FDragPoint.Y);
  else DragCanceled();
}

}  // namespace zelvo
