#pragma once
// A graphic control: a rectangle of a form's window that paints itself on its own canvas, takes the
// window's mouse events over it and lets a drag run with the toolkit's drag and drop calls. While
// its form is shown, every repaint and every mouse event ends with the canvas presented in the
// window, the drag image above it.
#include <cstdint>
#include <functional>

#include "platform/os/Classes.h"
#include "platform/os/Graphics.h"

union SDL_Event;

namespace zelvo {

class TForm;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Buttons held and keys down during a mouse event.
enum TShiftFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = uint8_t;

enum class TCursor { crDefault, crArrow, crSizeNWSE, crSizeNS, crSizeWE, crDrag };

enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// Pixels the mouse must move with its button held before a drag begins.
inline constexpr int DragThreshold = 5;

class TGraphicControl : public TComponent {
public:
  explicit TGraphicControl(TComponent* AOwner);
  // Gives the form's window procedure back.
  ~TGraphicControl() override;

  // The form whose window shows the control, or nullptr; the control hooks the form's window
  // procedure, so the form must outlive it (it does when it owns it).
  TForm* Parent() const { return FParent; }
  void SetParent(TForm* Value);
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  void SetLeft(int Value) { FLeft = Value; Invalidate(); }
  void SetTop(int Value) { FTop = Value; Invalidate(); }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int Value);
  void SetHeight(int Value);
  // The control's cursor, shown while the mouse is over it.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

  // The drawing surface; Paint gives it the control's size with SizeCanvas.
  TCanvas& Canvas() { return FCanvas; }
  const TCanvas& Canvas() const { return FCanvas; }
  // Whether the control is on a form that is shown.
  bool Showing() const;
  // Repaints and presents while the control is showing; nothing otherwise.
  void Invalidate();
  // Shows the canvas (and the drag images above it) in the form's window while showing.
  virtual void Present();

  // Starts a drag at once, or, with Immediate false, once the mouse has moved Threshold pixels
  // with the button held (-1: DragThreshold).
  void BeginDrag(bool Immediate, int Threshold = -1);
  // Ends a drag: a drop when Drop is true and the last DragOver accepted it, otherwise a cancel.
  void EndDrag(bool Drop);
  bool Dragging() const { return FDragState == TDragPhase::Dragging; }

protected:
  // Sets the size without a repaint, for a paint that settles the control's size itself.
  void StoreSize(int AWidth, int AHeight) { FWidth = AWidth, FHeight = AHeight; }
  // Draws the whole control on Canvas.
  virtual void Paint() {}
  // Gives the canvas the control's size when it differs.
  void SizeCanvas();
  // Images drawn above the canvas when it is presented (the drag image), the window's origin at
  // (OriginX, OriginY) of Frame.
  virtual void DrawOverlay(TCanvas& Frame, int OriginX, int OriginY) { (void)Frame, (void)OriginX, (void)OriginY; }

  // Every event of the form's window, before the form's own handling; the default turns the
  // mouse events over the control (or captured by it) into the handlers below and repaints on
  // exposure.
  virtual void WndProc(const SDL_Event& Message);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Click() {}
  // A drag of Source is over the control at (X, Y); Accept says whether it may drop here.
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y) { (void)Source, (void)X, (void)Y; }
  // The drag ended without a drop: not accepted, or aborted (Escape).
  virtual void DragCanceled() {}

private:
  enum class TDragPhase { None, Pending, Dragging };
  // The mouse moved to (X, Y) of the control while a drag is pending or running.
  void DragTo(int X, int Y, bool Inside);
  void Hook();
  void Unhook();
  void ApplyCursor();

  TForm* FParent = nullptr;
  bool FHooked = false;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  TCursor FCursor = TCursor::crDefault;
  TCanvas FCanvas;
  TCanvas FFrame;
  bool FCaptured = false;
  bool FInside = false;
  TDragPhase FDragState = TDragPhase::None;
  int FDragThreshold = DragThreshold;
  TPoint FDragStart;
  TPoint FDragPoint;
  bool FDragAccepted = false;
  bool FPainting = false;
  std::function<void(const SDL_Event&)> FSavedProc;
};

}  // namespace zelvo
