/*
 * Builds chess positions from FEN and finds attacks, moves and leaf counts by plain loops over
 * rows and columns, without attack tables. Squares run from 0 at a8 to 63 at h1, so row 0 is rank
 * 8 and White's pawns move towards lower numbers. slow_pseudo_moves asks slow_attackers about the
 * castling squares, and board_perft plays its moves through make_move and drops those that leave
 * the mover in check. Boards depend on shared tables and Zobrist keys, so board_test_init runs
 * before a board is filled.
 */
#include "support/board_fixture.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "eval/eval_tables.h"

// The flag matters for more than speed: a second draw would change the Zobrist keys under boards
// already built, and their stored hash keys would no longer match.
void board_test_init() {
  static bool done = false;
  if (done) return;
  done = true;
  init_tables();
  init_eval_tables();
  srand(20261222);
  for (auto& by_type : zobrist_piece)
    for (auto& by_colour : by_type)
      for (auto& key : by_colour) key = random64();
  for (auto& by_colour : zobrist_castle)
    for (auto& key : by_colour) key = random64();
  for (auto& key : zobrist_passant) key = random64();
  zobrist_side = random64();
}

int sq_of(const char* name) { return (name[0] - 'a') + 8 * ('8' - name[1]); }

board board_from_fen(const char* fen) {
  board_test_init();
  board b{};
  for (auto& t : b.boardarr) t = EMPTY;
  const char* p = fen;
  // FEN starts at a8, and a slash adds nothing because each row already fills eight squares. In
  // the row 4P3 of rank 4 the count starts at 32, the 4 moves it to 36 and the pawn lands on e4.
  int s = 0;
  for (; *p && *p != ' '; p++) {
    if (*p == '/') continue;
    if (*p >= '1' && *p <= '8') {
      s += *p - '0';
      continue;
    }
    // A letter's position in this string is used as the piece type, so the order must stay that of
    // the type codes. A letter that was small already is Black's.
    const char* letters = "pnbrqk";
    const char lower = static_cast<char>(*p | 0x20);
    const int t = static_cast<int>(strchr(letters, lower) - letters);
    put_piece(&b, lower == *p ? BLACK : WHITE, t, s++);
  }
  char side = 'w', castle[8] = "-", ep[4] = "-";
  int clock = 0, number = 1;
  sscanf(p, " %c %7s %3s %d %d", &side, castle, ep, &clock, &number);
  b.side_to_move = side == 'w' ? WHITE : BLACK;
  // Standard rights only: the rooks in the corners.
  b.castle_rook[WHITE][QUEEN_SIDE] = 56;
  b.castle_rook[WHITE][KING_SIDE] = 63;
  b.castle_rook[BLACK][QUEEN_SIDE] = 0;
  b.castle_rook[BLACK][KING_SIDE] = 7;
  for (const char* c = castle; *c; c++) {
    if (*c == 'K') b.castling[WHITE] |= CASTLE_KINGSIDE;
    if (*c == 'Q') b.castling[WHITE] |= CASTLE_QUEENSIDE;
    if (*c == 'k') b.castling[BLACK] |= CASTLE_KINGSIDE;
    if (*c == 'q') b.castling[BLACK] |= CASTLE_QUEENSIDE;
  }
  b.passant = static_cast<int8_t>(ep[0] == '-' ? 0 : sq_of(ep));
  b.fifty_move_countdown = static_cast<int8_t>(100 - clock);
  b.half_move_number = 2 * number - 2 + (b.side_to_move == BLACK);
  // Runs after the rights and the en-passant square are set, because their values choose the keys.
  // With no such square the key for 0 is folded in.
  b.hash_key ^= zobrist_castle[WHITE][b.castling[WHITE]] ^
                zobrist_castle[BLACK][b.castling[BLACK]] ^ zobrist_passant[b.passant];
  return b;
}

namespace {

bool on_board(int r, int f) { return r >= 0 && r < 8 && f >= 0 && f < 8; }

int colour_on(const board& b, int s) {
  if (b.all_pieces[WHITE] >> s & 1) return WHITE;
  if (b.all_pieces[BLACK] >> s & 1) return BLACK;
  return -1;
}

const int kKnight[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
const int kKing[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

bool attacked_by(const board& b, int s, int by) { return slow_attackers(b, s) & b.all_pieces[by]; }

void add(const board& b, std::vector<move>& out, int from, int to, int piece, uint8_t type) {
  move m{};
  m.from_square = static_cast<int8_t>(from);
  m.to_square = static_cast<int8_t>(to);
  m.moving_piece = static_cast<int8_t>(piece);
  m.move_type = type;
  m.old_to_square = EMPTY;
  m.old_castling[0] = b.castling[0];
  m.old_castling[1] = b.castling[1];
  m.old_passant = b.passant;
  m.old_fifty = b.fifty_move_countdown;
  out.push_back(m);
}

}  // namespace

// Looks outwards from s instead of from each piece: a knight, king or slider attacks s when the
// same kind of step leads from s to it. Only a pawn's direction depends on its colour. Both
// colours are returned, so callers mask the result.
uint64_t slow_attackers(const board& b, int s) {
  uint64_t result = 0;
  const int r = s / 8, f = s % 8;
  for (const auto& d : kKnight)
    if (on_board(r + d[0], f + d[1])) {
      const int t = (r + d[0]) * 8 + f + d[1];
      if (b.boardarr[t] == KNIGHT) result |= uint64_t{1} << t;
    }
  for (const auto& d : kKing) {
    if (on_board(r + d[0], f + d[1])) {
      const int t = (r + d[0]) * 8 + f + d[1];
      if (b.boardarr[t] == KING) result |= uint64_t{1} << t;
      // A white pawn attacks upwards (towards row 0), so it stands below s.
      if (b.boardarr[t] == PAWN && d[1] != 0) {
        // For s = d5 (27) a white pawn on e4 (36) is found by the step (1, 1).
        const int c = colour_on(b, t);
        if ((c == WHITE && d[0] == 1) || (c == BLACK && d[0] == -1)) result |= uint64_t{1} << t;
      }
    }
    const bool diagonal = d[0] != 0 && d[1] != 0;
    // The king's eight steps serve as ray directions too. The first piece met ends the ray
    // whatever it is, so a slider behind it is not seen.
    for (int rr = r + d[0], ff = f + d[1]; on_board(rr, ff); rr += d[0], ff += d[1]) {
      const int t = rr * 8 + ff;
      const int p = b.boardarr[t];
      if (p == EMPTY) continue;
      if (p == QUEEN || p == (diagonal ? BISHOP : ROOK)) result |= uint64_t{1} << t;
      break;
    }
  }
  return result;
}

std::vector<move> slow_pseudo_moves(const board& b) {
  std::vector<move> out;
  const int us = b.side_to_move, them = 1 - us;
  for (int s = 0; s < 64; s++) {
    if (colour_on(b, s) != us) continue;
    const int p = b.boardarr[s];
    const int r = s / 8, f = s % 8;
    // The answer tells a slider whether to go on: true only from an empty square, so a capture is
    // added and then ends the ray.
    auto target = [&](int t, int piece) {
      const int c = colour_on(b, t);
      if (c == us) return false;
      add(b, out, s, t, piece, c == them ? CAPTURE : QUIET);
      return c < 0;
    };
    if (p == PAWN) {
      const int dr = us == WHITE ? -1 : 1;
      const int start = us == WHITE ? 6 : 1;
      const int last = us == WHITE ? 0 : 7;
      auto pawn_to = [&](int t, uint8_t base) {
        if (t / 8 == last) {
          for (uint8_t promo : {PROMOTE_QUEEN, PROMOTE_ROOK, PROMOTE_BISHOP, PROMOTE_KNIGHT})
            add(b, out, s, t, PAWN, static_cast<uint8_t>(base | promo));
        } else {
          add(b, out, s, t, PAWN, base);
        }
      };
      // A pawn must not stand on its last row, or this square would be off the board. From e2 (52)
      // it reaches e3 (44) and then e4 (36), the second only if the first is empty.
      const int one = (r + dr) * 8 + f;
      if (colour_on(b, one) < 0) {
        pawn_to(one, QUIET);
        const int two = (r + 2 * dr) * 8 + f;
        if (r == start && colour_on(b, two) < 0) pawn_to(two, QUIET);
      }
      for (int df : {-1, 1}) {
        if (!on_board(r + dr, f + df)) continue;
        const int t = (r + dr) * 8 + f + df;
        if (colour_on(b, t) == them) pawn_to(t, CAPTURE);
        // The en-passant square is empty, so the capture test above does not find it. As 0 means
        // none but is also a8, without the first test a white pawn on b7 would take en passant
        // there.
        if (b.passant != 0 && t == b.passant) add(b, out, s, t, PAWN, CAPTURE | EN_PASSANT);
      }
    } else if (p == KNIGHT || p == KING) {
      for (const auto& d : p == KNIGHT ? kKnight : kKing)
        if (on_board(r + d[0], f + d[1])) target((r + d[0]) * 8 + f + d[1], p);
      // Castling out of check or across an attacked square is ruled out here. The target square is
      // left to the legality test after make_move. On the queen's side the third square must be
      // empty but may be attacked.
      if (p == KING && (b.castling[us] == 1 || b.castling[us] == 2 || b.castling[us] == 3) &&
          !attacked_by(b, s, them)) {
        if ((b.castling[us] & CASTLE_KINGSIDE) && colour_on(b, s + 1) < 0 &&
            colour_on(b, s + 2) < 0 && !attacked_by(b, s + 1, them))
          add(b, out, s, s + 2, KING, CASTLE);
        if ((b.castling[us] & CASTLE_QUEENSIDE) && colour_on(b, s - 1) < 0 &&
            colour_on(b, s - 2) < 0 && colour_on(b, s - 3) < 0 && !attacked_by(b, s - 1, them))
          add(b, out, s, s - 2, KING, CASTLE);
      }
    } else {
      for (const auto& d : kKing) {
        const bool diagonal = d[0] != 0 && d[1] != 0;
        if (p == ROOK && diagonal) continue;
        if (p == BISHOP && !diagonal) continue;
        for (int rr = r + d[0], ff = f + d[1]; on_board(rr, ff); rr += d[0], ff += d[1])
          if (!target(rr * 8 + ff, p)) break;
      }
    }
  }
  return out;
}

// Must be called before the move is made, since the moving piece, the capture and the undo fields
// are read from the board. Castling to an empty square gets no QUIET bit.
move make_record(const board& b, const char* from, const char* to, uint8_t extra) {
  const int f = sq_of(from), t = sq_of(to);
  move m{};
  m.from_square = static_cast<int8_t>(f);
  m.to_square = static_cast<int8_t>(t);
  m.moving_piece = b.boardarr[f];
  const bool capture = b.boardarr[t] != EMPTY || (extra & EN_PASSANT);
  m.move_type = static_cast<uint8_t>((capture ? CAPTURE : (extra & CASTLE) ? 0 : QUIET) | extra);
  m.old_castling[0] = b.castling[0];
  m.old_castling[1] = b.castling[1];
  m.old_passant = b.passant;
  m.old_fifty = b.fifty_move_countdown;
  return m;
}

uint64_t board_perft(board* b, int depth) {
  if (depth == 0) return 1;
  uint64_t n = 0;
  for (move m : slow_pseudo_moves(*b)) {
    // make_move passes the turn, so 1 - side_to_move is the side that just moved. Illegal moves
    // are unmade too, or the next one would start from a wrong board. From the initial position
    // depth 1 gives 20 and depth 2 gives 400.
    make_move(b, &m, depth);
    if (!in_check(b, 1 - b->side_to_move)) n += board_perft(b, depth - 1);
    unmake_move(b, &m, depth);
  }
  return n;
}
