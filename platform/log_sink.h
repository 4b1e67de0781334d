#pragma once
// Where the trace lines of start-up and loading go. The shell's run log
// implements it; lower layers write their lines through it without knowing
// where they end up. A line is 8-bit text without the end of line.
#include <string_view>

namespace mossvale {

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void line(std::string_view text) = 0;
};

// Drops every line.
class NullLogSink final : public LogSink {
 public:
  void line(std::string_view) override {}
};

}  // namespace mossvale
