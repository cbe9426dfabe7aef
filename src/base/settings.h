// Global settings of the program, one instance each.
#pragma once

extern int xboard_mode;           // 0 = console, 1 = xboard; never cleared once set
extern int uci_mode;              // 1 = UCI; set by the console "uci", never cleared
// Where UCI lines are written: standard output until enter_uci_mode makes it a
// copy of it; tests and fuzz targets point it elsewhere.
extern int uci_output_fd;
extern int max_depth;             // deepest iteration; also the perft limit
extern int ponder_enabled;        // pondering and input polling during a search
extern int engine_colour;         // colour the engine plays
extern int post_enabled;          // thinking output of the search
extern int xboard_chess960;       // xboard "variant fischerandom": castling goes out as O-O
extern int game_history_size;     // capacity of game_history in entries
