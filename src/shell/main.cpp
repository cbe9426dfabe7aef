#include <cstdio>
#include <cstring>

#include "base/log.h"
#include "board/tables.h"
#include "eval/eval_tables.h"
#include "search/hash.h"
#include "search/strength.h"
#include "shell/arguments.h"
#include "shell/loop.h"
#include "shell/seed.h"

int main(int argc, char** argv) {
  // Arguments: --help, --version and bench answer and end the run; with none
  // the engine starts as ever.
  if (argc > 1) return run_arguments(argc, argv);

  // 1. Unbuffered streams.
  setvbuf(stdin, nullptr, _IONBF, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);

  // 2. Start of this run in the info log, in a folder the engine may write.
  choose_log_folder();
  write_log("------------------------------");

  // 3. Random generator from the time of day.
  seed_random();

  // 4. Precomputed tables.
  init_tables();
  init_eval_tables();

  // 5. Hash tables and Zobrist keys; prints their sizes.
  alloc_hash_tables();

  // 6. - 8. Banner.
  printf("\nThis is %s v. %s\n", "Quelmark", "0.80 ZQ");
  printf("A chess engine for the console and xboard-protocol interfaces.\n");
  printf("\nType 'help' for a list of commands.\n");
  printf("Type 'strength N' to play at about Elo N (%d to %d), 'strength off' for full strength.\n",
         STRENGTH_LOW, STRENGTH_TOP);

  // 9.
  command_loop();
  return 0;
}
