#pragma once
// The screen-saver password services of the Windows 95/98/Me platform, taken
// from the system's libraries at run time. Elsewhere (Linux included) the
// libraries are never found and both features are silently off: the host's
// screen locker asks for passwords.
#include <cstdint>

#include "platform/platform.h"
#include "shell/run_mode.h"

namespace mossvale {

// "VerifyScreenSavePwd": true when the right password was entered (or none is needed).
using VerifyScreenSavePwdFn = int (*)(WindowHandle owner);
// "PwdChangePasswordA": provider key name, owner window, two reserved values.
using PwdChangePasswordFn = int (*)(const char* provider, WindowHandle owner, std::uint32_t,
                                    std::uint32_t);

struct PasswordCheck {
  LibraryHandle library = 0;
  VerifyScreenSavePwdFn verify = nullptr;
};

// Only in Saver mode on Windows 9x: when "ScreenSaveUsePassword" is set,
// loads "PASSWORD.CPL" and takes "VerifyScreenSavePwd". The library stays
// loaded until free_password_check.
void load_password_check(Platform& platform, RunMode mode, bool is_windows_9x, PasswordCheck& check);
void free_password_check(Platform& platform, PasswordCheck& check);

// Shows the system's change-password dialog ("MPR.DLL" "PwdChangePasswordA")
// owned by `parent`; nothing when the library or the function is missing.
void change_password(Platform& platform, WindowHandle parent);

}  // namespace mossvale
