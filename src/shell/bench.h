// The benchmark: a fixed set of positions searched to a fixed depth on one
// thread with the default tables and a fixed seed. Its total node count is
// the engine's signature (a change of search behaviour changes it), and the
// nodes per second are its speed.
#pragma once

#include <cstdint>

constexpr int BENCH_DEPTH = 7;
constexpr unsigned BENCH_SEED = 20261222;

inline constexpr const char* BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3",
    "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPPQ2PP/R4RK1 w - - 0 14",
    "2kr3r/ppp2ppp/2n1b3/2b1p3/4P3/2NB1N2/PPP2PPP/R1B2RK1 w - - 4 10",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r1bqk2r/pp1n1ppp/2pbpn2/3p4/2PP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq - 2 7",
    "r2qkb1r/pp2pppp/2n2n2/3p1b2/3P1B2/2N1PN2/PP3PPP/R2QKB1R b KQkq - 3 7",
    "4r1k1/pp3ppp/2p5/8/3Pn3/2P2N2/P4PPP/R4RK1 b - - 0 20",
    "3r2k1/p4ppp/1p6/2p5/2P1r3/1P3P2/P5PP/3RR1K1 w - - 0 25",
    "2r3k1/1q3ppp/p3p3/1p1nP3/3P4/P4N2/1Q3PPP/2R3K1 w - - 0 28",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r5k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1",
    "8/pp3pk1/2p3p1/3p4/3P4/2P3P1/PP3PK1/8 w - - 0 30",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/1k6/8/2PK4/8/8/8 w - - 0 1",
    "8/3k4/8/2p5/2P5/3K4/8/8 b - - 0 50",
    "8/5k2/8/8/8/8/2K5/3Q4 w - - 0 1",
    "8/8/4k3/8/8/3BN3/8/4K3 w - - 0 1",
    "1k6/8/8/8/8/8/6q1/K7 b - - 0 1",
};constexpr int BENCH_POSITION_COUNT = sizeof BENCH_POSITIONS / sizeof BENCH_POSITIONS[0];

// Every table and counter a search reads, back to its start state with the
// keys drawn from BENCH_SEED, so that each position's count is independent
// of what ran before it. Allocates what is missing.
void bench_reset();

// Nodes of a search of fen to depth after bench_reset, with lines principal
// variations; -1 for a FEN that does not set up. seconds, when given,
// receives the time of the search alone.
int64_t bench_position_nodes(const char* fen, int depth, double* seconds = nullptr, int lines = 1);

// The depth of "bench [depth]" from the text after the word: BENCH_DEPTH for
// none; false for anything but one whole number from 1 to max_depth.
bool bench_depth(const char* text, int* depth);

// Searches the set to depth and writes to fd one line per position, the
// time, and last "<nodes> nodes <nps> nps". Whatever the engine prints
// meanwhile is muted. Answers the total.
int64_t run_bench(int depth, int fd);

// The console and UCI command: run_bench on tables, records and settings of
// its own, then everything of the running game is put back as it was.
void bench_command(int depth, int fd);

// bench_command after bench_depth: false, and nothing run, for a depth text
// bench_depth refuses. The UCI "bench" (uci_bench).
bool bench_text_command(const char* depth_text, int fd);
