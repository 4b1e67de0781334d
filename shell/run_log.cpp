/*
 * A LogSink over a stdio file. open and line do nothing while the log is disabled, but close still
 * closes an open file.
 */
#include "shell/run_log.h"

#include "platform/platform.h"

namespace mossvale {

RunLog::~RunLog() { close(); }

void RunLog::open(const std::string& file_name) {
  if (!enabled_) return;
  // Reopening closes the previous file first.
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  file_ = std::fopen(file_name.c_str(), "w");
  if (file_ == nullptr) {
    platform_.message_box(kNoWindow, "Cant create log  file", "Warning", MessageBoxIcon::Warning);
    return;
  }
  std::fputs("Log started\n\n", file_);
  std::fflush(file_);
}

void RunLog::line(std::string_view text) {
  if (!enabled_ || file_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fputc('\n', file_);
  // Flushed after each line, so lines already written reach the file even if the process ends
  // abruptly.
  std::fflush(file_);
}

void RunLog::close() {
  if (file_ == nullptr) return;
  if (enabled_) std::fputs("\nLog finished\n", file_);
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace mossvale
