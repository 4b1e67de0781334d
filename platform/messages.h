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
  DrawItem = 0x002B,     // dialogs: an owner-drawn control wants drawing (wparam: control id)
  KeyDown = 0x0100,
  InitDialog = 0x0110,   // dialogs: the controls exist and wait for their content
  Command = 0x0111,      // dialogs: wparam = control id | notification << 16
  HScroll = 0x0114,      // dialogs: a slider moved; wparam = scroll code, lparam = control id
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

// Notifications (high word of a Command's wparam): 0 for a click.
constexpr std::uintptr_t BN_CLICKED = 0;
constexpr std::uintptr_t CBN_SELCHANGE = 9;
constexpr std::uintptr_t command_wparam(int control, std::uintptr_t notification) {
  return (static_cast<std::uintptr_t>(control) & 0xFFFF) | (notification << 16);
}
constexpr int command_control(std::uintptr_t wparam) { return static_cast<int>(wparam & 0xFFFF); }
constexpr std::uintptr_t command_notification(std::uintptr_t wparam) { return (wparam >> 16) & 0xFFFF; }

// Slider scroll codes (wparam of HScroll).
constexpr std::uintptr_t TB_LINEUP = 0;
constexpr std::uintptr_t TB_LINEDOWN = 1;
constexpr std::uintptr_t TB_PAGEUP = 2;
constexpr std::uintptr_t TB_PAGEDOWN = 3;
constexpr std::uintptr_t TB_THUMBPOSITION = 4;
constexpr std::uintptr_t TB_THUMBTRACK = 5;
constexpr std::uintptr_t TB_TOP = 6;
constexpr std::uintptr_t TB_BOTTOM = 7;
constexpr std::uintptr_t TB_ENDTRACK = 8;

// Power broadcasts (wparam of PowerBroadcast).
constexpr std::uintptr_t PBT_APMSUSPEND = 4;

struct Message {
  WindowHandle window = kNoWindow;
  MessageKind kind = MessageKind::User;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

}  // namespace mossvale
