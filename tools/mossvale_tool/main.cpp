// mossvale-tool: the companion command of the saver. Each subcommand lives in
// its own cmd_*.cpp and registers itself (see command.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/mossvale_tool/command.h"

namespace mossvale::tool {
namespace {
// A function-local static is constructed on first use, so registrations running from other files'
// static initializers find the list ready, whatever order the files are initialized in.
std::vector<Command>& registry() {
  static std::vector<Command> list;
  return list;
}
}  // namespace

CommandRegistration::CommandRegistration(std::string_view name, std::string_view summary, CommandFn run,
                                         HelpFn help) {
  // Duplicate names are not checked; main's lookup takes the first one registered.
  registry().push_back({name, summary, run, help});
}

std::span<const Command> commands() { return registry(); }

}  // namespace mossvale::tool

namespace {
void print_usage(std::FILE* out) {
  std::fprintf(out, "usage: mossvale-tool COMMAND [ARGS...]\n       mossvale-tool COMMAND --help\n\ncommands:\n");
  // A copy is sorted, so the registry itself keeps its registration order.
  std::vector<mossvale::tool::Command> sorted(mossvale::tool::commands().begin(), mossvale::tool::commands().end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  // The precision arguments bound the string_views, which need not end in NUL, and the names are
  // padded to ten columns.
  for (const auto& c : sorted)
    std::fprintf(out, "  %-10.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                 static_cast<int>(c.summary.size()), c.summary.data());
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_usage(stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    print_usage(stdout);
    return 0;
  }
  for (const auto& c : mossvale::tool::commands()) {
    if (c.name != argv[1]) continue;
    const std::span<char*> args(argv + 2, static_cast<std::size_t>(argc - 2));
    // --help anywhere after the command wins over running it, even where it would be the value of
    // another option.
    if (std::any_of(args.begin(), args.end(), [](const char* a) { return std::strcmp(a, "--help") == 0; })) {
      c.help(stdout);
      return 0;
    }
    return c.run(args);
  }
  std::fprintf(stderr, "mossvale-tool: unknown command '%s'\n", argv[1]);
  print_usage(stderr);
  return 2;
}
