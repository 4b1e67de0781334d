/*
 * Takes the Windows 9x password functions from system libraries through the platform.
 * load_password_check and free_password_check pair around a saver run, while change_password
 * loads, calls and frees in one go.
 */
#include "shell/password.h"

namespace mossvale {

void load_password_check(Platform& platform, RunMode mode, bool is_windows_9x, PasswordCheck& check) {
  if (mode != RunMode::Saver || !is_windows_9x) return;
  const std::optional<std::uint32_t> use_password =
      platform.read_user_dword("Control Panel\\Desktop", "ScreenSaveUsePassword");
  // A missing or zero value means no check: verify stays null.
  if (!use_password || *use_password == 0) return;
  check.library = platform.load_library("PASSWORD.CPL");
  if (check.library == 0) return;
  check.verify = reinterpret_cast<VerifyScreenSavePwdFn>(
      platform.library_function(check.library, "VerifyScreenSavePwd"));
}

void free_password_check(Platform& platform, PasswordCheck& check) {
  if (check.library != 0) platform.free_library(check.library);
  // Cleared even when nothing was loaded, so a repeated call frees nothing twice.
  check.library = 0;
  check.verify = nullptr;
}

void change_password(Platform& platform, WindowHandle parent) {
  const LibraryHandle library = platform.load_library("MPR.DLL");
  if (library == 0) return;
  const auto change = reinterpret_cast<PwdChangePasswordFn>(
      platform.library_function(library, "PwdChangePasswordA"));
  if (change != nullptr) change("SCRSAVE", parent, 0, 0);
  platform.free_library(library);
}

}  // namespace mossvale
