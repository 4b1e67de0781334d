#pragma once
// Subcommands of mossvale-tool register themselves from their own source file:
//
//   static const mossvale::tool::CommandRegistration reg{"rar", "list|extract|pack archives", &run_rar};
//
// run receives the arguments after the subcommand name and returns the exit code.
#include <span>
#include <string_view>

namespace mossvale::tool {

using CommandFn = int (*)(std::span<char*> args);

struct Command {
  std::string_view name;
  std::string_view summary;
  CommandFn run;
};

struct CommandRegistration {
  CommandRegistration(std::string_view name, std::string_view summary, CommandFn run);
};

std::span<const Command> commands();

}  // namespace mossvale::tool
