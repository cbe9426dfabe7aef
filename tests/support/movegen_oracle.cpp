/*
 * Checks the move generator, evasion generator, exchange evaluation and move notation against
 * slower code built on plain loops and on making each move. oracle_perft walks the tree of legal
 * moves through perft_node, which runs the requested checks and gathers mismatches in an
 * oracle_tally through fault, so one walk can report several. The moves are made and unmade on the
 * one board passed along, so each step must leave it as it found it. The rest supplies temporary
 * working directories and the positions of perft suites.
 */
#include "support/movegen_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "board/attacks.h"
#include "board/evasion.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/san.h"
#include "board/see.h"
#include "board/selftest.h"
#include "board/tables.h"
#include "search/picker.h"
#include "support/board_fixture.h"
#include "support/paths.h"

void movegen_test_init() { board_test_init(); }

board movegen_board(const char* fen) {
  movegen_test_init();
  board b{};
  EXPECT_TRUE(set_board_from_fen(&b, fen)) << fen;
  return b;
}

namespace {

constexpr size_t kKeptFaults = 8;

// The count goes on after the first eight mismatches, but their texts are no longer kept.
void fault(oracle_tally* t, const board& b, const std::string& what) {
  t->faults++;
  if (t->first_faults.size() < kKeptFaults) {
    char where[40];
    snprintf(where, sizeof where, " (hash %016llx)", static_cast<unsigned long long>(b.hash_key));
    t->first_faults.push_back(what + where);
  }
}

std::string text_of(const move& m) {
  char text[8];
  move_to_text(&m, text);
  return text;
}

void fill_undo(const board& b, move* m) {
  m->old_castling[WHITE] = b.castling[WHITE];
  m->old_castling[BLACK] = b.castling[BLACK];
  m->old_passant = b.passant;
  m->old_fifty = b.fifty_move_countdown;
}

// Pseudo-legal moves as the consumers expand them: queen promotions only.
int pseudo_moves(const board* b, move* out) {
  move_list_entry list[MOVE_LIST_SIZE];
  int count = 0;
  generate_moves(b, list, &count);
  int n = 0;
  for (int i = 0; i < count; i++) {
    // An entry holds one origin and a bitboard of its targets; t &= t - 1 clears the lowest bit,
    // so two targets give two moves. classify_move needs the squares and the piece in place, and
    // fill_undo must read the board before the move is made.
    for (bitboard t = list[i].targets; t; t &= t - 1) {
      move& m = out[n++];
      m = {};
      m.from_square = static_cast<int8_t>(first_bit(list[i].from_bit));
      m.to_square = static_cast<int8_t>(first_bit(t));
      m.moving_piece = static_cast<int8_t>(list[i].type);
      m.move_type = classify_move(b, &m);
      fill_undo(*b, &m);
    }
  }
  return n;
}

bool is_legal_after(board* b, move* m) {
  make_move(b, m, 0);
  const bool ok = !in_check(b, 1 - b->side_to_move);
  unmake_move(b, m, 0);
  return ok;
}

// Walks from s in steps (dr, df) over squares empty or in removed.
uint64_t slider_on_line(const board& b, int s, int dr, int df, uint64_t removed) {
  for (int r = s / 8 + dr, f = s % 8 + df; r >= 0 && r < 8 && f >= 0 && f < 8; r += dr, f += df) {
    const int t = r * 8 + f;
    // Squares in removed count as empty, which lets a slider behind a piece that has already
    // captured join in.
    if (removed >> t & 1) continue;
    if (b.boardarr[t] == EMPTY) continue;
    const bool diagonal = dr != 0 && df != 0;
    const int p = b.boardarr[t];
    if (p == QUEEN || p == (diagonal ? BISHOP : ROOK)) return uint64_t{1} << t;
    return 0;
  }
  return 0;
}

// Looks over the 5 by 5 block around s for knights, kings and pawns, and along eight lines for
// sliders. Pieces in removed neither attack nor block. Both colours are returned, so the caller
// masks one side.
uint64_t slow_attackers_without(const board& b, int s, uint64_t removed) {
  uint64_t result = 0;
  const int r = s / 8, f = s % 8;
  for (int dr = -2; dr <= 2; dr++) {
    for (int df = -2; df <= 2; df++) {
      const int rr = r + dr, ff = f + df;
      if ((dr == 0 && df == 0) || rr < 0 || rr > 7 || ff < 0 || ff > 7) continue;
      const int t = rr * 8 + ff;
      if (removed >> t & 1) continue;
      const int p = b.boardarr[t];
      const int ad = std::abs(dr), af = std::abs(df);
      // With both distances at most 2, a sum of 3 can only be 1 and 2, the knight's step.
      if (p == KNIGHT && ad + af == 3 && ad && af) result |= uint64_t{1} << t;
      if (p == KING && ad <= 1 && af <= 1) result |= uint64_t{1} << t;
      // A white pawn attacks towards row 0, so it stands one row below s.
      if (p == PAWN && af == 1) {
        const bool white = b.all_pieces[WHITE] >> t & 1;
        if ((white && dr == 1) || (!white && dr == -1)) result |= uint64_t{1} << t;
      }
    }
  }
  for (int dr = -1; dr <= 1; dr++)
    for (int df = -1; df <= 1; df++)
      if (dr || df) result |= slider_on_line(b, s, dr, df, removed);
  return result;
}

// Net gain for the side making capture i of the sequence, given it is made.
int swap_value(const std::vector<int>& captured, size_t i) {
  if (i + 1 >= captured.size()) return captured[i];
  // The max with 0 lets the other side stop capturing when going on would lose; the first capture
  // has no such choice. So {100, 900} gives 100 - 900 = -800.
  return captured[i] - std::max(0, swap_value(captured, i + 1));
}

void check_evasions(board* b, oracle_tally* tally) {
  tally->check_nodes++;
  move pseudo[1024];
  const int n = pseudo_moves(b, pseudo);
  // Both lists hold only legal moves, tested by making them, so the two generators may differ in
  // the illegal moves they offer.
  std::vector<uint32_t> from_generator;
  for (int i = 0; i < n; i++)
    if (is_legal_after(b, &pseudo[i])) from_generator.push_back(move_key(pseudo[i]));

  const board before = *b;
  std::vector<uint32_t> handed, from_evasion;
  capture_entry candidates[PICKER_CAPTURES];
  int32_t step = 0, count = 0;
  bitboard scratch = 0;
  move m{};
  while (handed.size() < 300 && next_evasion(b, &m, candidates, &step, &count, &scratch)) {
    // Only the fields that lie before king_attack_on are compared; the rest of the board may
    // change.
    if (memcmp(&before, b, offsetof(board, king_attack_on)) != 0)
      fault(tally, before, "next_evasion left the board changed");
    if (m.move_type != classify_move(b, &m))
      fault(tally, *b, "evasion " + text_of(m) + " has a move_type classify_move does not give");
    handed.push_back(move_key(m));
    fill_undo(*b, &m);
    if (is_legal_after(b, &m)) from_evasion.push_back(move_key(m));
  }
  if (step != 10) fault(tally, *b, "next_evasion did not end at step 10");
  // Duplicates are looked for among all moves handed out, legal or not. Sorting makes equal keys
  // neighbours and, below, takes the order of generation out of the comparison.
  std::vector<uint32_t> unique = handed;
  std::sort(unique.begin(), unique.end());
  if (std::adjacent_find(unique.begin(), unique.end()) != unique.end())
    fault(tally, *b, "next_evasion handed out a move twice");
  std::sort(from_generator.begin(), from_generator.end());
  std::sort(from_evasion.begin(), from_evasion.end());
  if (from_generator != from_evasion) {
    fault(tally, *b,
          "evasions differ: " + std::to_string(from_generator.size()) +
              " legal from generate_moves, " + std::to_string(from_evasion.size()) +
              " from next_evasion");
  }
}

void check_exchanges(board* b, const move* moves, int n, oracle_tally* tally) {
  for (int i = 0; i < n; i++) {
    const move& m = moves[i];
    // An en-passant victim does not stand on the target square, so its value could not be read
    // from there.
    if (!(m.move_type & CAPTURE) || (m.move_type & EN_PASSANT)) continue;
    const int victim = piece_value[b->boardarr[m.to_square]];
    // Once with every capturer allowed, once with the least valuable one
    // held back from the first capture.
    int s1 = -1, t1 = EMPTY, s2 = -1, t2 = EMPTY;
    const int fast = static_exchange(b, m.to_square, victim, &s1, &t1, 0);
    const int slow = slow_exchange(*b, m.to_square, victim, 0, &s2, &t2);
    tally->exchanges++;
    if (fast != slow || s1 != s2 || t1 != t2) {
      fault(tally, *b, "static_exchange on " + text_of(m) + ": " + std::to_string(fast) +
                           " but the slow exchange gives " + std::to_string(slow));
      continue;
    }
    // No first capturer was named, as happens in slow_exchange for a victim value of 10000, so
    // there is none to hold back. Otherwise its bit is taken now, before the next calls overwrite
    // s1.
    if (s1 < 0) continue;
    const bitboard excluded = square_bit[s1];
    const int fast_ex = static_exchange(b, m.to_square, victim, &s1, &t1, excluded);
    const int slow_ex = slow_exchange(*b, m.to_square, victim, excluded, &s2, &t2);
    if (fast_ex != slow_ex || s1 != s2 || t1 != t2)
      fault(tally, *b, "static_exchange with one capturer excluded on " + text_of(m) + ": " +
                           std::to_string(fast_ex) + " but the slow exchange gives " +
                           std::to_string(slow_ex));
  }
}

void check_san(board* b, oracle_tally* tally) {
  // legal_moves answers a finished list, so the calls in the loop may make and unmake moves on the
  // same board. Each move is written by san_text, compared with move_to_san and then read back by
  // parse_san.
  for (const move& m : legal_moves(b)) {
    const std::string san = san_text(b, m);
    char text[16];
    snprintf(text, sizeof text, "%s", san.c_str());
    const board before = *b;
    char written[SAN_TEXT_SIZE];
    move_to_san(b, m, written);
    if (san != written)
      fault(tally, *b, "move_to_san wrote " + std::string(written) + " for " + san);
    if (memcmp(&before, b, offsetof(board, king_attack_on)) != 0)
      fault(tally, before, "move_to_san changed the board on " + san);
    move read{};
    const int ok = parse_san(text, b, &read);
    tally->san_moves++;
    if (memcmp(&before, b, offsetof(board, king_attack_on)) != 0)
      fault(tally, before, "parse_san changed the board on " + san);
    if (!ok || read.from_square != m.from_square || read.to_square != m.to_square ||
        read.moving_piece != m.moving_piece || read.move_type != m.move_type)
      fault(tally, *b, "parse_san did not read back " + san + " (" + text_of(m) + ")");
  }
}

uint64_t perft_node(board* b, int depth, int ply, const oracle_checks& checks,
                    oracle_tally* tally) {
  // Leaves return before the checks of this node; the recount and restore checks reach them
  // through the parent's loop.
  if (depth == 0) return 1;
  const int side = b->side_to_move;
  if (checks.evasions && in_check(b, side)) check_evasions(b, tally);
  // The root is ply 0, so san_plies = 1 covers the root and the positions one move later.
  if (ply <= checks.san_plies) check_san(b, tally);

  move moves[1024];
  const int n = pseudo_moves(b, moves);
  if (checks.exchange) check_exchanges(b, moves, n, tally);

  uint64_t leaves = 0;
  for (int i = 0; i < n; i++) {
    move m = moves[i];
    // pseudo_moves gives queen promotions only. Each is played four times here with its promotion
    // bits replaced, since a leaf count takes them as four moves.
    const int promotions = (m.move_type & PROMOTE_QUEEN) ? 4 : 1;
    for (int p = 0; p < promotions; p++) {
      static constexpr uint8_t kPromotion[4] = {PROMOTE_QUEEN, PROMOTE_ROOK, PROMOTE_BISHOP,
                                                PROMOTE_KNIGHT};
      if (promotions == 4)
        m.move_type = static_cast<uint8_t>((m.move_type & ~PROMOTION_MASK) | kPromotion[p]);
      board before;
      if (checks.restore) before = *b;
      make_move(b, &m, depth);
      if (!in_check(b, side)) {
        if (checks.recount) {
          const std::string bad = recount_fault(*b);
          if (!bad.empty()) fault(tally, *b, "after " + text_of(m) + ": " + bad);
        }
        leaves += perft_node(b, depth - 1, ply + 1, checks, tally);
      }
      unmake_move(b, &m, depth);
      if (checks.restore && memcmp(&before, b, offsetof(board, king_attack_on)) != 0) {
        board_compare(&before, b);
        fault(tally, before, "make + unmake of " + text_of(m) + " did not restore the board");
      }
    }
  }
  return leaves;
}

}  // namespace

uint64_t oracle_perft(board* b, int depth, const oracle_checks& checks, oracle_tally* tally) {
  const uint64_t leaves = perft_node(b, depth, 0, checks, tally);
  tally->leaves += leaves;
  return leaves;
}

std::vector<move> legal_moves(board* b) {
  move pseudo[1024];
  const int n = pseudo_moves(b, pseudo);
  std::vector<move> out;
  for (int i = 0; i < n; i++) {
    move m = pseudo[i];
    if (!is_legal_after(b, &m)) continue;
    // One legality test with the queen is enough: the piece chosen does not change whether the
    // mover's own king is attacked.
    if (m.move_type & PROMOTE_QUEEN) {
      for (uint8_t p : {PROMOTE_QUEEN, PROMOTE_ROOK, PROMOTE_BISHOP, PROMOTE_KNIGHT}) {
        m.move_type = static_cast<uint8_t>((m.move_type & ~PROMOTION_MASK) | p);
        out.push_back(m);
      }
    } else {
      out.push_back(m);
    }
  }
  return out;
}

std::vector<move> evasion_sequence(board* b) {
  std::vector<move> out;
  capture_entry candidates[PICKER_CAPTURES];
  int32_t step = 0, count = 0;
  bitboard scratch = 0;
  move m{};
  while (out.size() < 300 && next_evasion(b, &m, candidates, &step, &count, &scratch))
    out.push_back(m);
  return out;
}

std::string san_text(board* b, const move& m) {
  std::string s;
  const int from = m.from_square, to = m.to_square;
  auto square_name = [](int sq) {
    return std::string{static_cast<char>('a' + sq % 8), static_cast<char>('8' - sq / 8)};
  };
  if (m.move_type & CASTLE) {
    // The king's target (standard) or rook (Chess960) lies on the king's side.
    s = to > from ? "O-O" : "O-O-O";
  } else if (m.moving_piece == PAWN) {
    if (m.move_type & CAPTURE) s += static_cast<char>('a' + from % 8), s += 'x';
    s += square_name(to);
    if (m.move_type & PROMOTION_MASK) {
      s += '=';
      s += "QRBN"[m.move_type & PROMOTE_QUEEN    ? 0
                  : m.move_type & PROMOTE_ROOK   ? 1
                  : m.move_type & PROMOTE_BISHOP ? 2
                                                 : 3];
    }
  } else {
    s += "PNBRQK"[m.moving_piece];
    bool rivals = false, same_file = false, same_rank = false;
    // Rivals come from the legal moves, so a pinned piece that could not go there adds no letter.
    for (const move& o : legal_moves(b)) {
      if (o.moving_piece != m.moving_piece || o.to_square != to || o.from_square == from) continue;
      rivals = true;
      same_file |= o.from_square % 8 == from % 8;
      same_rank |= o.from_square / 8 == from / 8;
    }
    if (rivals) {
      // File first, then rank, then both: knights on b1 and f3 that can go to d2 give Nbd2, and
      // rooks on a1 and a5 that can go to a3 give R1a3.
      if (!same_file)
        s += static_cast<char>('a' + from % 8);
      else if (!same_rank)
        s += static_cast<char>('8' - from / 8);
      else
        s += square_name(from);
    }
    if (m.move_type & CAPTURE) s += 'x';
    s += square_name(to);
  }
  move made = m;
  fill_undo(*b, &made);
  make_move(b, &made, 0);
  // After make_move the side to move is the opponent; in check with no legal reply is mate.
  // legal_moves puts the board back, so unmake_move still fits.
  if (in_check(b, b->side_to_move)) s += legal_moves(b).empty() ? '#' : '+';
  unmake_move(b, &made, 0);
  return s;
}

// Plays out the captures on s, each side using its cheapest attacker, and only then works out the
// result from the list of captured values.
int slow_exchange(const board& b, int s, int victim_value, uint64_t excluded, int* first_square,
                  int* first_type) {
  *first_square = -1;
  *first_type = EMPTY;
  int side = b.side_to_move;
  uint64_t removed = 0;
  std::vector<int> captured{victim_value};
  for (;;) {
    uint64_t mine = slow_attackers_without(b, s, removed) & b.all_pieces[side];
    // Holds for the first capture only; an excluded piece may still join later.
    if (captured.size() == 1) mine &= ~excluded;
    int from = -1;
    // Types are tried from PAWN to KING and squares from 0 up. Among equal pieces the lowest
    // square wins, which matters because check_exchanges compares the first capturer's square.
    for (int t = PAWN; t <= KING && from < 0; t++)
      for (int q = 0; q < 64; q++)
        if ((mine >> q & 1) && b.boardarr[q] == t) {
          from = q;
          break;
        }
    if (from < 0) break;
    if (captured.size() == 1) {
      if (victim_value == 10000) return 500000;
      *first_square = from;
      *first_type = b.boardarr[from];
    }
    // The piece is not moved on the board, only marked as gone, which opens the line for a slider
    // behind it.
    removed |= uint64_t{1} << from;
    captured.push_back(piece_value[b.boardarr[from]]);
    side = 1 - side;
    if (b.boardarr[from] == KING) break;
  }
  if (captured.size() == 1) return -1000000;
  // captured[0] is the victim, captured[i] the piece that made capture i - 1.
  std::vector<int> gains(captured.begin(), captured.end() - 1);
  // The last capturer is not taken, so its value was left out. A victim of 500 taken by a piece
  // worth 300, which a piece worth 100 retakes, leaves {500, 300} and the result 500 - 300 = 200.
  return swap_value(gains, 0);
}

// Rebuilds the derived fields from the piece bitboards and names the first one that disagrees; an
// empty string means that all those compared here match.
std::string recount_fault(const board& b) {
  for (int c = WHITE; c <= BLACK; c++) {
    uint64_t all = 0, r90 = 0, a1h8 = 0, a8h1 = 0;
    int material = 0, pawns = 0, pieces = 0;
    for (int t = PAWN; t <= KING; t++) {
      if (all & b.piece[c][t]) return "two piece bitboards share a square";
      all |= b.piece[c][t];
      const int n = bit_count(b.piece[c][t]);
      // Pawns count 100 each and go into pawn_material only. The king's value is part of material,
      // but the king is not part of piece_count.
      if (t == PAWN) {
        pawns += 100 * n;
      } else {
        material += piece_value[t] * n;
        if (t != KING) pieces += n;
      }
    }
    for (int s = 0; s < 64; s++) {
      if (!(all >> s & 1)) continue;
      r90 |= square_bit[rot90_map[s]];
      a1h8 |= square_bit[rot_a1h8_map[s]];
      a8h1 |= square_bit[rot_a8h1_map[s]];
    }
    if (all != b.all_pieces[c]) return "all_pieces";
    if (r90 != b.rot90[c] || a1h8 != b.rot_a1h8[c] || a8h1 != b.rot_a8h1[c]) return "rotated boards";
    if (material != b.material[c]) return "material";
    if (pawns != b.pawn_material[c]) return "pawn_material";
    if (pieces != b.piece_count[c]) return "piece_count";
    if (bit_count(b.piece[c][KING]) != 1) return "king count";
  }
  // Must hold before the loop below, which takes one type for each square.
  if (b.all_pieces[WHITE] & b.all_pieces[BLACK]) return "colours overlap";
  uint64_t pawn_key = 0;
  for (int s = 0; s < 64; s++) {
    int type = EMPTY;
    for (int c = WHITE; c <= BLACK; c++)
      for (int t = PAWN; t <= KING; t++)
        if (b.piece[c][t] >> s & 1) {
          type = t;
          if (t == PAWN) pawn_key ^= zobrist_piece[PAWN][c][s];
        }
    if (b.boardarr[s] != type) return "boardarr";
  }
  if (pawn_key != b.pawn_hash_key) return "pawn_hash_key";
  return "";
}

movegen_temp_cwd::movegen_temp_cwd() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer)) old_ = buffer;
  char name[] = "/tmp/quelmark_movegen_XXXXXX";
  if (mkdtemp(name)) {
    dir_ = name;
    EXPECT_EQ(chdir(name), 0);
  } else {
    ADD_FAILURE() << "mkdtemp failed";
  }
}

movegen_temp_cwd::~movegen_temp_cwd() {
  // The directory is left before it is removed. rmdir works only on an empty one, so a test that
  // writes other file names needs them added here.
  if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "chdir back failed";
  if (!dir_.empty()) {
    unlink((dir_ + "/log.info").c_str());
    unlink((dir_ + "/out.txt").c_str());
    rmdir(dir_.c_str());
  }
}

std::string movegen_temp_cwd::read(const char* name) const {
  std::string out;
  if (FILE* f = fopen((dir_ + "/" + name).c_str(), "r")) {
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    fclose(f);
  }
  return out;
}

std::vector<suite_position> perft_suite(const char* file, uint64_t max_leaves) {
  std::ifstream in(suites_dir() + "/" + file);
  EXPECT_TRUE(in) << file << " not found in " << suites_dir();
  std::vector<suite_position> positions;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string placement, side, castling, passant;
    fields >> placement >> side >> castling >> passant;
    suite_position p{placement + " " + side + " " + castling + " " + passant + " 0 1", 0, 0};
    std::string op;
    while (fields >> op) {
      uint64_t n = 0;
      char semicolon = 0;
      // Later entries overwrite earlier ones, so the last one within max_leaves is kept. For "D1
      // 20; D2 400; D3 8902;" and a limit of 1000 that is depth 2 with 400 leaves; the depth stays
      // 0 if none fits.
      if (op.size() == 2 && op[0] == 'D' && (fields >> n >> semicolon) && n <= max_leaves) {
        p.depth = op[1] - '0';
        p.leaves = n;
      }
    }
    positions.push_back(p);
  }
  return positions;
}
