/*
 * Turns the program's arguments into one action and an exit status. run_arguments compares the
 * first argument with the known words in turn: an option prints its text, bench goes on to the
 * benchmark, and whatever is left goes to refuse. Complaints go to standard error, so they stay
 * apart from the results on standard output.
 */
#include "shell/arguments.h"

#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "game/record.h"
#include "search/hash.h"
#include "search/picker.h"
#include "shell/bench.h"

namespace {

void show_usage() {
  printf(
      "Quelmark 0.80 ZQ, a chess engine for the console, xboard-protocol and UCI interfaces.\n"
      "\n"
      "Usage: quelmark              start the engine (commands on standard input)\n"
      "       quelmark bench [N]    search the benchmark positions to depth N (default %d,\n"
      "                             1 to 40) and end with \"<nodes> nodes <nps> nps\"\n"
      "       quelmark --version    print the version and the build (x86-64 or i386)\n"
      "       quelmark --help       print this text\n"
      "\n"
      "Protocols: the engine starts at its console prompt ('help' lists the commands);\n"
      "the line \"xboard\" switches to the xboard protocol (version 2), \"uci\" to UCI,\n"
      "as the interfaces send first.\n"
      "\n"
      "Files: the logs log.info, log.result and log.testsuite are appended to in the\n"
      "working directory; when it cannot be written they go to $XDG_STATE_HOME/quelmark\n"
      "or ~/.local/state/quelmark, and standard error says so. The opening book is\n"
      "openings.bok in the working directory, else the installed one\n"
      "(PREFIX/share/quelmark/openings.bok beside PREFIX/bin/quelmark, or\n"
      "/usr/local/share/quelmark, /usr/share/quelmark). See quelmark(6).\n",
      BENCH_DEPTH);
}

// Answers 2 so that a caller can return the refusal directly as the exit status.
int refuse(const char* text, const char* argument) {
  fprintf(stderr, "quelmark: %s '%s' (try 'quelmark --help')\n", text, argument);
  return 2;
}

int bench(int argc, char** argv) {
  if (argc > 3) return refuse("bench takes at most one depth, not", argv[3]);
  int depth = BENCH_DEPTH;
  // An empty argument passes bench_depth and means the default depth.
  if (argc == 3 && !bench_depth(argv[2], &depth))
    return refuse("bench takes a depth from 1 to 40, not", argv[2]);
  // run_bench writes straight to the descriptor, past stdio's buffer. With buffering off, text
  // printed through stdout keeps its place among those lines.
  setvbuf(stdout, nullptr, _IONBF, 0);
  run_bench(depth, fileno(stdout));
  // run_bench leaves the tables of its last position allocated. No game is waiting here to be
  // restored, so they are simply freed.
  free_killer_table();
  free_game_record();
  free_hash_tables();
  return 0;
}

}  // namespace

// The pointer size tells the two builds apart: 8 bytes or 4.
const char* build_name() { return sizeof(void*) == 8 ? "x86-64" : "i386"; }

int run_arguments(int argc, char** argv) {
  const char* first = argv[1];
  if (strcmp(first, "--help") == 0 || strcmp(first, "-h") == 0) {
    if (argc > 2) return refuse("--help takes nothing after it, not", argv[2]);
    show_usage();
    return 0;
  }
  if (strcmp(first, "--version") == 0) {
    if (argc > 2) return refuse("--version takes nothing after it, not", argv[2]);
    printf("Quelmark 0.80 ZQ (%s)\n", build_name());
    return 0;
  }
  if (strcmp(first, "bench") == 0) return bench(argc, argv);
  return refuse("unknown argument", first);
}
