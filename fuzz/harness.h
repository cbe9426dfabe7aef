// Shared set-up of the fuzz targets: the program's start-up once, and a fresh
// idle state before every input so that each input runs alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

// Start-up as the program does it, inside a private working directory whose
// log files lead to /dev/null; standard output is discarded.
void harness_init();

// Settings, clocks, game record, move ordering and (after a search) the hash
// tables back to their start values; b holds the start position.
void harness_reset(board* b, int xboard);

// Caps a fixed time per move that the input set beyond 10^9 ms: a search
// asked for weeks would never end under the fuzzer's clock.
void harness_cap_time();

// The lines the input thread would deliver: split at newlines, a trailing
// carriage return dropped, lines over longest characters left out (98 for the
// console and xboard, more in UCI mode).
std::vector<std::string> harness_lines(const uint8_t* data, size_t size, size_t longest = 98);

// data as a terminated text in a buffer of exactly its length plus one, so
// that a read past the terminator is caught.
char* harness_text(const uint8_t* data, size_t size);

// The redundant parts of the record agree (bitboards, rotated sets, square
// array, material); with fresh set, also the keys as set-up computes them.
// Unlike consistent_board it accepts what set-up accepts (pawns on the back
// ranks, any en-passant square).
bool harness_board_ok(const board* b, bool fresh);

// A fault the sanitizers cannot see: print it and abort so libFuzzer keeps the input.
[[noreturn]] void harness_fail(const char* what);
