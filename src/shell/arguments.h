// The command line: --help, --version and "bench [depth]".
#pragma once

// Acts on the arguments (argc > 1) and answers the exit status: 0 when
// done, 2 for an argument it does not know (with a message on standard error).
int run_arguments(int argc, char** argv);

// "x86-64" or "i386": which of the two programs this is.
const char* build_name();
