#pragma once
// Subcommands of mossvale-tool register themselves from their own source file:
//
//   static const mossvale::tool::CommandRegistration reg{"rar", "list|extract|pack archives", &run_rar, &help_rar};
//
// run receives the arguments after the subcommand name and returns the exit
// code. help prints the command's usage; `mossvale-tool COMMAND ... --help`
// (--help anywhere after the command) prints it on standard output and ends
// with 0 without running the command.
#include <cstdio>
#include <span>
#include <string_view>

namespace mossvale::tool {

using CommandFn = int (*)(std::span<char*> args);
using HelpFn = void (*)(std::FILE* out);

struct Command {
  std::string_view name;
  std::string_view summary;
  CommandFn run;
  HelpFn help;
};

struct CommandRegistration {
  CommandRegistration(std::string_view name, std::string_view summary, CommandFn run, HelpFn help);
};

std::span<const Command> commands();

}  // namespace mossvale::tool
