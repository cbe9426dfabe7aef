// is_legal_move on legal and illegal cases, and the root move list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "board/legal.h"
#include "board/notation.h"
#include "board/tables.h"
#include "eval/eval_thread.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/root.h"
#include "search/stats.h"
#include "support/board_fixture.h"
#include "support/movegen_oracle.h"

namespace {

// Runs is_legal_move and build_root_move_list on positions set up from FEN text and compares the
// answers with hand-worked ones. The legality tests build a move, often with record, pass it in
// with the board, and use same_record to see that the board came back unchanged; that comparison
// stops at king_attack_on, so differences from that field onward go unnoticed. The root list tests
// also check the counters and material totals that the build leaves in global state. The caller
// owns the list and hands it to free_root_move_list.
bool same_record(const board& a, const board& b) {
  return memcmp(&a, &b, offsetof(board, king_attack_on)) == 0;
}

// The piece is read from the board but the type is taken as given, so a case can pair a real move
// with a wrong type. The undo fields stay zero from m{}.
move record(const board& b, const char* text, uint8_t type) {
  move m{};
  m.from_square = static_cast<int8_t>(sq_of(text));
  m.to_square = static_cast<int8_t>(sq_of(text + 2));
  m.moving_piece = b.boardarr[m.from_square];
  m.move_type = type;
  return m;
}

TEST(IsLegalMove, Cases) {
  struct Case {
    const char* fen;
    const char* text;
    uint8_t type;
    int legal;
  };
  const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  // The knight on e2 stands between the rook on e7 and its own king on e1, so e2c3 opens the
  // e-file.
  const char* const pinned = "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1";
  const char* const promotion = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";
  const Case cases[] = {
      {start, "e2e4", QUIET, 1},
      {start, "e2e4", CAPTURE, 0},             // wrong type
      {start, "e2e5", QUIET, 0},               // not a pawn move
      {start, "e7e5", QUIET, 0},               // the opponent's pawn
      {start, "b1d2", QUIET, 0},               // own piece on d2
      {pinned, "e2c3", QUIET, 0},              // pinned knight
      {pinned, "e1d1", QUIET, 1},
      {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", "e1f1", QUIET, 0},  // into check
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1g1", CASTLE, 0},  // no right
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", CASTLE, 1},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", QUIET, 0},
      {"4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", "e1g1", CASTLE, 0},  // through check
      {promotion, "e7e8", QUIET | PROMOTE_KNIGHT, 1},  // any piece matches the queen
      {promotion, "e7d8", CAPTURE | PROMOTE_BISHOP, 1},
      {promotion, "e7e8", QUIET, 0},                   // a promotion without the piece
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", EN_PASSANT | CAPTURE, 1},
      // En passant that would bare the king along the rank.
      {"8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", "e5d6", EN_PASSANT | CAPTURE, 0},
  };
  for (const Case& c : cases) {
    board b = movegen_board(c.fen);
    const board before = b;
    move m = record(b, c.text, c.type);
    EXPECT_EQ(is_legal_move(&m, &b), c.legal) << c.fen << " " << c.text;
    EXPECT_TRUE(same_record(before, b)) << c.text;
    // The type must survive the call: a knight promotion that is accepted must not come back as a
    // queen promotion.
    EXPECT_EQ(m.move_type, c.type);
  }
}

TEST(IsLegalMove, FillsTheUndoFieldsForMakeMove) {
  board b = movegen_board("r3k2r/8/8/8/4p3/8/8/R3K2R b Kq - 7 30");
  move m = record(b, "e8c8", CASTLE);
  ASSERT_EQ(is_legal_move(&m, &b), 1);
  // These are the rights before the move, so Black's queenside right is still there although
  // castling spends it. The fifty-move field counts down: 100 minus the 7 in the FEN gives 93.
  EXPECT_EQ(m.old_castling[WHITE], CASTLE_KINGSIDE);
  EXPECT_EQ(m.old_castling[BLACK], CASTLE_QUEENSIDE);
  EXPECT_EQ(m.old_passant, 0);
  EXPECT_EQ(m.old_fifty, 93);
}

TEST(IsLegalMove, BadSquaresAndPiecesAreRejected) {
  board b = movegen_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const board before = b;
  // Squares run from 0 to 63, so -1 and 64 lie just outside. The last two records use e2 (52) to
  // e4 (36), which a pawn could play, so only the piece value can get them rejected.
  for (move m : {move{-1, 36, PAWN, QUIET, 0, {0, 0}, 0, 0}, move{52, 64, PAWN, QUIET, 0, {0, 0}, 0, 0},
                 move{52, 36, EMPTY, QUIET, 0, {0, 0}, 0, 0}, move{52, 36, 6, QUIET, 0, {0, 0}, 0, 0}}) {
    EXPECT_EQ(is_legal_move(&m, &b), 0);
    EXPECT_TRUE(same_record(before, b));
  }
}

TEST(RootMoveList, InitialPosition) {
  board b = movegen_board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // These values are deliberately stale, so the checks at the end show that the build resets or
  // recomputes them.
  thread_state.nodes_searched = 77;
  eval_state.pawn_hash_probes = 5;
  root_material[WHITE] = root_pawn_material[BLACK] = -1;
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(&b, &list, &count);
  ASSERT_EQ(count, 20);
  for (int i = 0; i < count; i++) EXPECT_EQ(list[i].score, 0);
  // Pawns first, each pawn's targets lowest square first (a2a4 before a2a3).
  EXPECT_EQ(list[0].from_bit, square_bit[48]);
  EXPECT_EQ(list[0].to_bit, square_bit[32]);
  EXPECT_EQ(list[1].to_bit, square_bit[40]);
  EXPECT_EQ(list[19].from_bit, square_bit[62]);
  EXPECT_EQ(list[19].to_bit, square_bit[47]);
  EXPECT_EQ(list[19].type, KNIGHT);
  EXPECT_EQ(list[19].move_type, QUIET);
  free_root_move_list(list);
  EXPECT_EQ(thread_state.nodes_searched, 0u);
  EXPECT_EQ(eval_state.pawn_hash_probes, 0u);
  // Pawns are counted separately: king 10000, queen 900, two rooks 1000 and four minor pieces 1200
  // make 13100, and eight pawns make 800.
  EXPECT_EQ(root_material[WHITE], 13100);
  EXPECT_EQ(root_pawn_material[BLACK], 800);
}

TEST(RootMoveList, PseudoLegalWithQueenPromotionsOnly) {
  // The pinned rook's moves are listed; the pawn's promotions once each.
  board b = movegen_board("4k3/1P6/8/8/4r3/8/4R3/4K3 w - - 0 1");
  root_move_entry* list = nullptr;
  int count = 0;
  build_root_move_list(&b, &list, &count);
  int promotions = 0, rook_moves = 0;
  for (int i = 0; i < count; i++) {
    if (list[i].move_type & PROMOTION_MASK) {
      promotions++;
      EXPECT_EQ(list[i].move_type, QUIET | PROMOTE_QUEEN);
    }
    if (list[i].type == ROOK) rook_moves++;
  }
  EXPECT_EQ(promotions, 1);
  EXPECT_EQ(rook_moves, 9);  // e3, e4 and the seven rank squares
  EXPECT_EQ(root_material[BLACK], 10500);
  EXPECT_EQ(root_pawn_material[WHITE], 100);
  free_root_move_list(list);
}

TEST(RootMoveListDeathTest, CapturableKingIsFatal) {
  movegen_temp_cwd cwd;
  board b = movegen_board("4k3/8/8/8/8/8/8/4RK2 w - - 0 1");
  // The statement runs in a child process, and EXPECT_EXIT looks only at its stderr, so stdout is
  // sent to a file that the parent reads afterwards. If the redirection fails, abort ends the
  // child by a signal, which cannot pass for exit code 1.
  EXPECT_EXIT(
      {
        if (!freopen("out.txt", "w", stdout)) std::abort();
        root_move_entry* list = nullptr;
        int count = 0;
        build_root_move_list(&b, &list, &count);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(cwd.read("out.txt"), "ERROR!!! ILLEGAL MOVES SHOULD NOT BE FOUND HERE!\n");
  EXPECT_EQ(cwd.read("log.info"), "ERROR!!! ILLEGAL MOVES SHOULD NOT BE FOUND HERE!\n");
}

}  // namespace
