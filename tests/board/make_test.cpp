/*
 * Checks that making a move updates a board record correctly and that unmaking it brings the
 * record back. The usual test builds a board from FEN, keeps a copy, makes a move, compares
 * squares, material, rights and keys with values worked out separately, then unmakes with the same
 * move record and the same third argument and compares with the copy. Hash checks fold Zobrist
 * keys with XOR, so a key folded in twice cancels out. Squares count from a8 = 0 to h1 = 63, which
 * puts White's first two ranks in the high bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/selftest.h"
#include "board/tables.h"
#include "game/record.h"
#include "support/board_fixture.h"
#include "support/shell_run.h"

namespace {

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Every field but the evaluation scratch, compared bytewise.
bool same_record(const board& a, const board& b) {
  // king_attack_on is the first field left out, so whatever stands before it in the record takes
  // part and whatever follows does not. Moving a field across that point changes what these tests
  // check.
  return memcmp(&a, &b, offsetof(board, king_attack_on)) == 0;
}

// The index order is piece type, colour, square. Folding in the keys of the old and the new square
// moves a piece within a hash.
uint64_t key(int t, int k, const char* s) { return zobrist_piece[t][k][sq_of(s)]; }

TEST(MakeMove, PiecesPutOnTheEmptyRecordGiveTheStartCounts) {
  const board b = board_from_fen(kStart);
  for (int c = 0; c < 2; c++) {
    // The king's 10000 plus 3100 for the other seven pieces. Pawns are left out and kept in
    // pawn_material, 8 * 100 = 800.
    EXPECT_EQ(b.material[c], 13100);
    EXPECT_EQ(b.pawn_material[c], 800);
    // Queen, two rooks, two bishops and two knights; neither king nor pawns are counted.
    EXPECT_EQ(b.piece_count[c], 7);
  }
  EXPECT_EQ(b.all_pieces[WHITE], 0xffffull << 48);
  EXPECT_EQ(b.all_pieces[BLACK], 0xffffull);
  board lone = board_from_fen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(lone.material[WHITE], 10000);
  EXPECT_EQ(lone.piece_count[WHITE], 0);
  // Taking the king off removes its 10000 but leaves the count at 0, because a king never entered
  // it. The hash must then equal that of a board set up without the king.
  take_piece(&lone, WHITE, KING, sq_of("e1"));
  EXPECT_EQ(lone.material[WHITE], 0);
  EXPECT_EQ(lone.piece_count[WHITE], 0);
  EXPECT_EQ(lone.boardarr[sq_of("e1")], EMPTY);
  EXPECT_EQ(lone.hash_key, board_from_fen("4k3/8/8/8/8/8/8/8 w - - 0 1").hash_key);
}

TEST(MakeMove, SetUpFromFenGivesTheRecordThePiecesBuild) {
  board_test_init();
  alloc_game_record();
  const char* fens[] = {kStart, kKiwipete, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 30",
                        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 b kq - 5 12"};
  for (const char* fen : fens) {
    // Zeroed so that the bytewise comparison below cannot meet an indeterminate field that set-up
    // might leave alone.
    board set_up{};
    testing::internal::CaptureStdout();
    set_board_from_fen(&set_up, fen);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(same_record(set_up, board_from_fen(fen))) << fen;
  }
  free_game_record();
}

// The move names only the king's squares; make_move must bring the rook along. The last case
// castles queen side while Black holds only the king-side right: make_move does not test for the
// right, and only the key of the right really held is folded out.
TEST(MakeMove, CastlingMovesTheRookAndSpendsTheRights) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    const char* rook_from;
    const char* rook_to;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1", "e1", "g1", "h1", "f1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1", "e1", "c1", "a1", "d1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 1", "e8", "g8", "h8", "f8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Qk - 3 1", "e8", "c8", "a8", "d8"},
  };
  for (const Case& c : cases) {
    board b = board_from_fen(c.fen);
    const board before = b;
    const int m = b.side_to_move;
    move mv = make_record(b, c.from, c.to, CASTLE);
    make_move(&b, &mv, 3);
    EXPECT_EQ(b.boardarr[sq_of(c.rook_to)], ROOK) << c.fen << c.to;
    EXPECT_EQ(b.boardarr[sq_of(c.rook_from)], EMPTY);
    EXPECT_EQ(b.boardarr[sq_of(c.to)], KING);
    EXPECT_TRUE(b.piece[m][ROOK] & square_bit[sq_of(c.rook_to)]);
    EXPECT_EQ(b.castling[m], CASTLED);
    EXPECT_EQ(b.castling[1 - m], before.castling[1 - m]);
    // Castling is neither a capture nor a pawn move, so the countdown runs on instead of going
    // back to 100.
    EXPECT_EQ(b.fifty_move_countdown, before.fifty_move_countdown - 1);
    EXPECT_EQ(b.material[m], before.material[m]);
    EXPECT_EQ(b.piece_count[m], before.piece_count[m]);
    // The third argument to make_move shows up in capture_bonus after a capture or a promotion (4
    // and 5 in the tests below), but castling earns nothing.
    EXPECT_EQ(b.capture_bonus[m], 0);
    // Five piece and castled keys change along with the side key: king off and on, rook off and
    // on, and index 4 for having castled. The rights spent follow below, one key for each that was
    // held.
    uint64_t expect = before.hash_key ^ zobrist_side ^ zobrist_castle[m][4] ^
                      key(KING, m, c.from) ^ key(KING, m, c.to) ^ key(ROOK, m, c.rook_from) ^
                      key(ROOK, m, c.rook_to);
    if (before.castling[m] & CASTLE_QUEENSIDE) expect ^= zobrist_castle[m][1];
    if (before.castling[m] & CASTLE_KINGSIDE) expect ^= zobrist_castle[m][2];
    EXPECT_EQ(b.hash_key, expect);
    unmake_move(&b, &mv, 3);
    EXPECT_TRUE(same_record(b, before)) << c.fen << c.to;
  }
}

// Rights are a mask, 1 for the queen side and 2 for the king side, so 3 means both. With h1 taking
// h8, each side falls from 3 to 1 in one move, and two castling keys change.
TEST(MakeMove, RightsLostByKingAndRookMovesAndCornerCaptures) {
  struct Case {
    const char* fen;
    const char* from;
    const char* to;
    int white_after, black_after;
    // A function instead of a value, so that the key tables are read only after the loop has built
    // a board.
    uint64_t (*lost_keys)();
  };
  const Case cases[] = {
      // King step: both rights go.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1", "e2", 0, 3,
       [] { return zobrist_castle[WHITE][1] ^ zobrist_castle[WHITE][2]; }},
      // Rook takes rook on h8: white's and black's king side both go.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "h1", "h8", 1, 1,
       [] { return zobrist_castle[WHITE][2] ^ zobrist_castle[BLACK][2]; }},
      // Black rook from a8: black's queen side only.
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8", "a5", 3, 2,
       [] { return zobrist_castle[BLACK][1]; }},
      // A white rook leaving a8 is not on its own corner: no right changes.
      {"R3k2r/8/8/8/8/8/8/4K2R w Kk - 0 1", "a8", "b8", 2, 2, [] { return uint64_t{0}; }},
      // Knight takes the rook on a1: white loses the queen side.
      {"r3k2r/8/8/8/8/1n6/8/R3K2R b KQkq - 0 1", "b3", "a1", 2, 3,
       [] { return zobrist_castle[WHITE][1]; }},
      // The captured corner rook had no right left on that side.
      {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "h1", "h8", 0, 1,
       [] { return zobrist_castle[WHITE][2]; }},
  };
  for (const Case& c : cases) {
    board b = board_from_fen(c.fen);
    const board before = b;
    move mv = make_record(b, c.from, c.to);
    // Worked out before make_move, while the from-square still holds the piece and side_to_move is
    // still the mover.
    const uint64_t moved = key(b.boardarr[sq_of(c.from)], b.side_to_move, c.from) ^
                           key(b.boardarr[sq_of(c.from)], b.side_to_move, c.to);
    // The victim belongs to the other side, hence 1 - side_to_move; an empty target adds 0, which
    // leaves an XOR unchanged.
    const uint64_t taken =
        b.boardarr[sq_of(c.to)] == EMPTY ? 0 : key(b.boardarr[sq_of(c.to)], 1 - b.side_to_move, c.to);
    make_move(&b, &mv, 2);
    EXPECT_EQ(b.castling[WHITE], c.white_after) << c.fen << " " << c.from << c.to;
    EXPECT_EQ(b.castling[BLACK], c.black_after) << c.fen << " " << c.from << c.to;
    EXPECT_EQ(b.hash_key, before.hash_key ^ zobrist_side ^ moved ^ taken ^ c.lost_keys());
    unmake_move(&b, &mv, 2);
    EXPECT_TRUE(same_record(b, before)) << c.fen << " " << c.from << c.to;
  }
}

TEST(MakeMove, EnPassantCaptureRemovesThePassedPawn) {
  board b = board_from_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 30");
  const board before = b;
  move mv = make_record(b, "e5", "d6", EN_PASSANT);
  // d6 is empty, so the capture flag has to come with the en-passant type and not from the target
  // square.
  ASSERT_EQ(mv.move_type, CAPTURE | EN_PASSANT);
  make_move(&b, &mv, 4);
  // The target square was empty although the move captures: the victim stood on d5. Unmake has to
  // put the pawn back there and leave d6 empty.
  EXPECT_EQ(mv.old_to_square, EMPTY);
  EXPECT_EQ(b.boardarr[sq_of("d5")], EMPTY);
  EXPECT_EQ(b.boardarr[sq_of("d6")], PAWN);
  EXPECT_EQ(b.piece[BLACK][PAWN], 0u);
  EXPECT_EQ(b.pawn_material[BLACK], 0);
  EXPECT_EQ(b.pawn_material[WHITE], 100);
  // Three pawn keys change: the white pawn leaves e5 and arrives on d6, the black one disappears
  // from d5.
  EXPECT_EQ(b.pawn_hash_key, before.pawn_hash_key ^ key(PAWN, WHITE, "e5") ^
                                 key(PAWN, WHITE, "d6") ^ key(PAWN, BLACK, "d5"));
  EXPECT_EQ(b.passant, 0);
  EXPECT_EQ(b.fifty_move_countdown, 100);
  EXPECT_EQ(b.capture_bonus[WHITE], 4);
  unmake_move(&b, &mv, 4);
  EXPECT_TRUE(same_record(b, before));
}

TEST(MakeMove, PromotionsChangeMaterialAndCounts) {
  struct Case {
    const char* to;
    uint8_t promotion;
    int type;
  };
  const Case cases[] = {{"e8", PROMOTE_KNIGHT, KNIGHT}, {"e8", PROMOTE_QUEEN, QUEEN},
                        {"d8", PROMOTE_ROOK, ROOK},     {"d8", PROMOTE_BISHOP, BISHOP}};
  for (const Case& c : cases) {
    // The pawn can step to e8 or take the rook on d8, so one position serves both quiet and
    // capturing promotions.
    board b = board_from_fen("3r3k/4P3/8/8/8/8/8/4K3 w - - 7 40");
    const board before = b;
    move mv = make_record(b, "e7", c.to, c.promotion);
    const bool capture = mv.move_type & CAPTURE;
    make_move(&b, &mv, 5);
    EXPECT_EQ(b.boardarr[sq_of(c.to)], c.type);
    EXPECT_TRUE(b.piece[WHITE][c.type] & square_bit[sq_of(c.to)]);
    EXPECT_EQ(b.piece[WHITE][PAWN], 0u);
    // The full value of the new piece is added, because the pawn was never part of material; its
    // 100 leaves pawn_material instead.
    EXPECT_EQ(b.material[WHITE], before.material[WHITE] + piece_value[c.type]);
    EXPECT_EQ(b.piece_count[WHITE], before.piece_count[WHITE] + 1);
    EXPECT_EQ(b.pawn_material[WHITE], before.pawn_material[WHITE] - 100);
    EXPECT_EQ(b.capture_bonus[WHITE], 5);
    // The pawn key only loses e7. The new piece is no pawn, and neither is the rook taken on d8.
    EXPECT_EQ(b.pawn_hash_key, before.pawn_hash_key ^ key(PAWN, WHITE, "e7"));
    EXPECT_EQ(b.material[BLACK], before.material[BLACK] - (capture ? 500 : 0));
    EXPECT_EQ(b.piece_count[BLACK], before.piece_count[BLACK] - (capture ? 1 : 0));
    EXPECT_EQ(b.fifty_move_countdown, 100);
    unmake_move(&b, &mv, 5);
    EXPECT_TRUE(same_record(b, before)) << c.to << int(c.promotion);
  }
}

TEST(MakeMove, DoubleStepSetsPassantWhetherOrNotItCanBeTaken) {
  board b = board_from_fen(kStart);
  const board start = b;
  move e4 = make_record(b, "e2", "e4");
  make_move(&b, &e4, 0);
  // 44 is e3, the square jumped over, not e4 where the pawn lands. No black pawn could take there,
  // yet it is set all the same.
  EXPECT_EQ(b.passant, 44);
  // Having no passant square has a key of its own, index 0, so that key is folded out as the key
  // for 44 is folded in.
  EXPECT_EQ(b.hash_key, start.hash_key ^ zobrist_side ^ zobrist_passant[0] ^ zobrist_passant[44] ^
                            key(PAWN, WHITE, "e2") ^ key(PAWN, WHITE, "e4"));
  EXPECT_EQ(b.half_move_number, 1);
  EXPECT_EQ(b.side_to_move, BLACK);
  move c5 = make_record(b, "c7", "c5");
  make_move(&b, &c5, 0);
  EXPECT_EQ(b.passant, sq_of("c6"));
  move nf3 = make_record(b, "g1", "f3");
  make_move(&b, &nf3, 0);
  EXPECT_EQ(b.passant, 0);
  // c7c5 set the countdown to 100 and the knight move took one off.
  EXPECT_EQ(b.fifty_move_countdown, 99);
  // Moves are undone last first, each with the record it was made with.
  unmake_move(&b, &nf3, 0);
  unmake_move(&b, &c5, 0);
  unmake_move(&b, &e4, 0);
  EXPECT_TRUE(same_record(b, start));
}

TEST(MakeMove, KeyDoesNotDependOnMoveOrder) {
  // Both orders use single pawn steps and end with the same knight move, so passant, countdown and
  // move number agree too and the whole record can be compared.
  board a = board_from_fen(kStart), b = a;
  const char* order_a[][2] = {{"d2", "d3"}, {"e7", "e6"}, {"e2", "e3"}, {"g8", "f6"}};
  const char* order_b[][2] = {{"e2", "e3"}, {"e7", "e6"}, {"d2", "d3"}, {"g8", "f6"}};
  move ma[4], mb[4];
  for (int i = 0; i < 4; i++) {
    ma[i] = make_record(a, order_a[i][0], order_a[i][1]);
    make_move(&a, &ma[i], 0);
    mb[i] = make_record(b, order_b[i][0], order_b[i][1]);
    make_move(&b, &mb[i], 0);
  }
  EXPECT_TRUE(same_record(a, b));
  // Four knight moves out and back: the start key again.
  board c = board_from_fen(kStart);
  const char* knights[][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"}};
  for (auto& k : knights) {
    move m = make_record(c, k[0], k[1]);
    make_move(&c, &m, 0);
  }
  // Only the key is compared: the move number and the countdown have moved on. Four plies fold the
  // side key in four times, which cancels.
  EXPECT_EQ(c.hash_key, board_from_fen(kStart).hash_key);
}

// The key the incremental updates must give: the pieces and passant as
// computed in full, the side key once per ply, and the castling keys of the
// set-up with each lost right's key and the castled key folded in.
uint64_t expected_key(const board& b, const uint8_t start_castling[2], int plies) {
  uint64_t k = zobrist_passant[b.passant];
  for (int c = 0; c < 2; c++) {
    for (int t = 0; t < 6; t++)
      for (bitboard x = b.piece[c][t]; x; x &= x - 1) k ^= zobrist_piece[t][c][first_bit(x)];
    // A side that has castled holds no rights any more, so it counts as 0 and each right it had at
    // set-up turns up as lost.
    const int now = b.castling[c] == CASTLED ? 0 : b.castling[c];
    // The set-up's key stays in for good. Starting from 3 and losing the queen side gives key 3 ^
    // key 1, not key 2, so the result cannot be computed from the current rights alone.
    k ^= zobrist_castle[c][start_castling[c]];
    const int lost = start_castling[c] & ~now;
    if (lost & CASTLE_QUEENSIDE) k ^= zobrist_castle[c][1];
    if (lost & CASTLE_KINGSIDE) k ^= zobrist_castle[c][2];
    if (b.castling[c] == CASTLED) k ^= zobrist_castle[c][4];
  }
  return plies % 2 ? k ^ zobrist_side : k;
}

// Walks every pseudo-legal line to the given depth checking after each make
// that the record equals one rebuilt from scratch, that the key matches (and
// the key hash_key_after foretold), and after each unmake that every field
// is back.
void walk(board* b, int depth, const uint8_t start_castling[2], int plies, int* checked) {
  if (depth == 0) return;
  for (move m : slow_pseudo_moves(*b)) {
    const board before = *b;
    // Must be asked before the move is made, while the board is still the one the move starts
    // from.
    const uint64_t foretold = hash_key_after(b, &m);
    make_move(b, &m, depth + 3);
    ASSERT_EQ(b->hash_key, foretold);
    board rebuilt = board_from_fen("8/8/8/8/8/8/8/8 w - - 0 1");
    // Colour is read from Black's occupancy bit: 0 for White, 1 for Black. Only the squares in
    // boardarr feed the rebuild, so the bitboards are checked against it.
    for (int s = 0; s < 64; s++)
      if (b->boardarr[s] != EMPTY)
        put_piece(&rebuilt, (b->all_pieces[BLACK] >> s) & 1, b->boardarr[s], s);
    // The length is counted from the start of the record, so this relies on piece being its first
    // member. The comparison stops before castling, which the rebuilt board does not carry.
    ASSERT_EQ(memcmp(rebuilt.piece, b->piece, offsetof(board, castling)), 0);
    ASSERT_EQ(rebuilt.pawn_hash_key, b->pawn_hash_key);
    // Takes in material and as many bytes again twice over behind it, so the order of the fields
    // there matters.
    ASSERT_EQ(memcmp(rebuilt.material, b->material, sizeof b->material * 3), 0);
    for (int c = 0; c < 2; c++)
      ASSERT_EQ(b->piece_count[c], bit_count(b->piece[c][KNIGHT] | b->piece[c][BISHOP] |
                                             b->piece[c][ROOK] | b->piece[c][QUEEN]));
    ASSERT_EQ(b->hash_key, expected_key(*b, start_castling, plies + 1));
    ASSERT_EQ(b->half_move_number, before.half_move_number + 1);
    // The turn has already passed, so 1 - side_to_move is the player who just moved. A move that
    // leaves the own king in check is still made, checked and unmade, but not followed deeper.
    if (!in_check(b, 1 - b->side_to_move)) walk(b, depth - 1, start_castling, plies + 1, checked);
    unmake_move(b, &m, depth + 3);
    ASSERT_TRUE(same_record(*b, before));
    ASSERT_EQ(board_compare(b, &before), 0);
    ++*checked;
  }
}

TEST(MakeMove, EveryLineRestoresTheRecordAndKeepsItsInvariants) {
  const char* fens[] = {
      kKiwipete,
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/1P4P1/8/2pP4/8/8/1p4p1/R3K2R w KQkq c6 0 1",
  };
  for (const char* fen : fens) {
    board b = board_from_fen(fen);
    b.king_tropism[0] = 1234;  // scratch is no business of make or unmake
    // Copied out because the board's own rights change during the walk, while expected_key needs
    // those of the set-up at every depth.
    const uint8_t castling[2] = {b.castling[0], b.castling[1]};
    int checked = 0;
    walk(&b, 3, castling, 0, &checked);
    // Guards against a walk that passes because it hardly visited anything.
    EXPECT_GT(checked, 1000) << fen;
    EXPECT_EQ(b.king_tropism[0], 1234);
  }
}

// Perft counts the leaf positions at a fixed depth, so one move too many or too few anywhere in
// the tree shifts the total. From the start position depths 1 to 4 give 20, 400, 8902 and 197281.
TEST(MakeMove, PerftCountsOfKnownPositions) {
  struct Case {
    const char* fen;
    int depth;
    uint64_t nodes;
  };
  const Case cases[] = {
      {kStart, 4, 197281},
      {kKiwipete, 3, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
      {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
  };
  for (const Case& c : cases) {
    board b = board_from_fen(c.fen);
    EXPECT_EQ(board_perft(&b, c.depth), c.nodes) << c.fen;
  }
}

TEST(MakeMoveDeathTest, CorruptCaptureRecordIsFatal) {
  // In this style the child process runs the test again from its beginning up to the fatal
  // statement, so the board, the move and the directory are all made afresh there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  board b = board_from_fen("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
  move mv = make_record(b, "e4", "d5");
  make_move(&b, &mv, 0);
  // The record now contradicts itself: its type says capture, but there is no piece to put back.
  // EMPTY is the 7 in the expected message.
  mv.old_to_square = EMPTY;
  const std::string dir = shell_temp_dir();
  ASSERT_FALSE(dir.empty());
  // The child runs in a scratch directory (it writes the info log) with its
  // standard output joined to standard error, where the matcher looks.
  EXPECT_EXIT(
      {
        if (chdir(dir.c_str()) != 0 || dup2(2, 1) < 0) _exit(2);
        shell_remove_dir_at_exit(dir);
        unmake_move(&b, &mv, 0);
      },
      testing::ExitedWithCode(1),
      "Error, move->old_to_square = 7\n.*move e4d5\nconsistent_board = 1\n");
  shell_remove_dir(dir);
}

}  // namespace
