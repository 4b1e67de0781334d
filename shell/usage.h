#pragma once
// What `mossvale --help` and `mossvale --version` print. Both are exact long
// forms, looked at before anything else starts (no display, no window);
// every other switch keeps its run-mode meaning (see run_mode.h).
#include <cstdio>

namespace mossvale {

// The command's usage: every run mode and the long forms.
void print_usage(std::FILE* out);
// "mossvale (Mossvale 3D) VERSION".
void print_version(std::FILE* out);

// When the first argument is exactly --help or --version: prints the answer
// on standard output and returns true (the program then ends with 0).
bool answer_information_request(int argc, char** argv);

}  // namespace mossvale
