#pragma once
// The engine's user interface read back through its getters in the running program.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chess/EngineImport.h"
#include "engine/api/EngineGUI.h"

namespace zelvo::test {

// A component's text; nullopt when the engine wrote nothing (no such window). A window's own text
// is its component "".
inline std::optional<std::string> GuiText(std::string_view Window, std::string_view Component) {
  uint8_t Buffer[256];
  Buffer[0] = 0xEE;
  Zelvo3DGUIGetText(TShortText(Window), TShortText(Component), Buffer, 255);
  if (Buffer[0] == 0xEE) return std::nullopt;
  return ShortTextToString(Buffer);
}

inline bool WindowShown(std::string_view Window) { return GuiText(Window, "").has_value(); }

}  // namespace zelvo::test
