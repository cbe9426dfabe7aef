/*
 * Prepares boards and the pawn hash table for evaluation tests and runs single parts of the
 * evaluation on them. eval_board sets up the shared eval_state on the way; fresh_pawn_info and
 * run_term need that done first, as both write to the pawn table. They clear the position's slot
 * so that an earlier result is not reused.
 */
#include "support/eval_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "eval/eval_thread.h"
#include "eval/evaluate.h"
#include "search/hash.h"
#include "support/board_fixture.h"

void eval_test_init() {
  board_test_init();
  if (!eval_state.pawn_hashtable)
    eval_state.pawn_hashtable = static_cast<pawn_info*>(calloc(PAWN_HASH_ENTRIES, sizeof(pawn_info)));
}

board eval_board(const char* fen) {
  eval_test_init();
  return board_from_fen(fen);
}

std::string mirror_fen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castle = "-", ep = "-", rest;
  in >> placement >> side >> castle >> ep;
  std::getline(in, rest);
  std::vector<std::string> ranks;
  std::stringstream ps(placement);
  for (std::string r; std::getline(ps, r, '/');) ranks.push_back(r);
  std::reverse(ranks.begin(), ranks.end());
  std::string out;
  for (size_t i = 0; i < ranks.size(); i++) {
    if (i) out += '/';
    for (char ch : ranks[i])
      out += std::isupper(static_cast<unsigned char>(ch))
                 ? static_cast<char>(std::tolower(static_cast<unsigned char>(ch)))
                 : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  out += side == "w" ? " b " : " w ";
  std::string c;
  // A right is kept under the other colour's letter, and looping over KQkq keeps the usual order:
  // Kq becomes Qk.
  for (char ch : std::string("KQkq")) {
    char from = std::isupper(static_cast<unsigned char>(ch))
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(ch)))
                    : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (castle.find(from) != std::string::npos) c += ch;
  }
  out += c.empty() ? "-" : c;
  // Ranks are counted from the other side: e3 becomes e6, as '9' - 3 is '6'.
  if (ep != "-" && ep.size() == 2) ep[1] = static_cast<char>('9' - (ep[1] - '0'));
  out += " " + ep + rest;
  return out;
}

pawn_info fresh_pawn_info(const board& b) {
  eval_state.pawn_hashtable[b.pawn_hash_key & PAWN_HASH_MASK].valid = 0;
  int w = 0, bl = 0;
  evaluate_pawns(&b, &w, &bl);
  return *eval_state.current_pawn_info;
}

term_result run_term(const board& b, term_fn fn) {
  term_result r{0, 0, b};
  eval_state.pawn_hashtable[b.pawn_hash_key & PAWN_HASH_MASK].valid = 0;
  evaluate(&r.after, -1000000, 1000000);
  // These are cleared after evaluate, which works on the same copy, and before fn, so that the
  // term starts from 0. The caller's b stays as it was.
  r.after.king_tropism[WHITE] = r.after.king_tropism[BLACK] = 0;
  r.after.king_shelter[WHITE] = r.after.king_shelter[BLACK] = 0;
  fn(&r.after, &r.white, &r.black);
  return r;
}
