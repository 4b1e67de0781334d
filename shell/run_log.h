#pragma once
// The run log: a plain text trace of start-up and loading, written only when
// the log-to-file debug switch is on (it is off in this program, so normally
// every line is dropped and no file is created).
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/log_sink.h"

namespace mossvale {

class Platform;

class RunLog final : public LogSink {
 public:
  // The platform shows the warning when the file cannot be created.
  explicit RunLog(Platform& platform) : platform_(platform) {}
  ~RunLog() override;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool enabled() const { return enabled_; }
  bool is_open() const { return file_ != nullptr; }

  // Creates the file empty, replacing what was there, and writes the header.
  void open(const std::string& file_name);
  void line(std::string_view text) override;
  void close();

 private:
  Platform& platform_;
  bool enabled_ = false;
  std::FILE* file_ = nullptr;
};

}  // namespace mossvale
