#pragma once
// The window messages the shell's message handler works with. The numbers are
// the classic window-message numbers, so traces read the same as on the
// original platform.
#include <cstdint>

#include "platform/window.h"

namespace mossvale {

enum class MessageKind : std::uint32_t {
  Create = 0x0001,
  Destroy = 0x0002,
  Paint = 0x000F,
  Close = 0x0010,
  Quit = 0x0012,
  ActivateApp = 0x001C,
  SetCursor = 0x0020,
  KeyDown = 0x0100,
  SysCommand = 0x0112,
  Timer = 0x0113,
  MouseMove = 0x0200,
  LButtonDown = 0x0201,
  RButtonDown = 0x0204,
  MButtonDown = 0x0207,
  PowerBroadcast = 0x0218,
  User = 0x0400,
};

// System commands (wparam of SysCommand).
constexpr std::uintptr_t SC_NEXTWINDOW = 0xF040;
constexpr std::uintptr_t SC_PREVWINDOW = 0xF050;
constexpr std::uintptr_t SC_CLOSE = 0xF060;
constexpr std::uintptr_t SC_SCREENSAVE = 0xF140;

// Power broadcasts (wparam of PowerBroadcast).
constexpr std::uintptr_t PBT_APMSUSPEND = 4;

struct Message {
  WindowHandle window = kNoWindow;
  MessageKind kind = MessageKind::User;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

}  // namespace mossvale
