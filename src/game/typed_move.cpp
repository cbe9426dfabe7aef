#include "game/typed_move.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "board/attacks.h"
#include "board/legal.h"
#include "board/notation.h"
#include "board/tables.h"

namespace {

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The text without blanks around it, the marks people add after a move
// (+ # ! ?) and a trailing "e.p.".
std::string trimmed(const char* text) {
  std::string t(text);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t start = t.find_first_not_of(' ');
  t = start == std::string::npos ? "" : t.substr(start);
  if (t.size() > 4 && t.compare(t.size() - 4, 4, "e.p.") == 0) t.resize(t.size() - 4);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && strchr("+#!?", t.back())) t.pop_back();
  return t;
}

// Two squares, maybe a '-', 'x' or ':' between them and a promotion piece
// after them ("=Q", "q"), in either case: the coordinate text e7e8q, or ""
// when the text is not of that form.
std::string coordinate_form(const std::string& t) {
  std::string c;
  for (char ch : t) c += lower(ch);
  size_t at = 0;
  if (c.size() < 4 || !is_file(c[0]) || !is_rank(c[1])) return "";
  std::string out = c.substr(0, 2);
  at = 2;
  if (c[at] == '-' || c[at] == 'x' || c[at] == ':') at++;
  if (at + 2 > c.size() || !is_file(c[at]) || !is_rank(c[at + 1])) return "";
  out += c.substr(at, 2);
  at += 2;
  if (at < c.size() && c[at] == '=') at++;
  if (at < c.size() && strchr("qrbn", c[at])) out += c[at++];
  return at == c.size() ? out : "";
}

// SAN as the engine's reader takes it: castling with letter O, an upper-case
// piece letter, the promotion after '='; "" when the text has no SAN shape.
std::string san_form(const std::string& t) {
  if (t == "O-O" || t == "0-0" || t == "o-o") return "O-O";
  if (t == "O-O-O" || t == "0-0-0" || t == "o-o-o") return "O-O-O";
  std::string s = t;
  // A lower-case n, r, q or k starts no pawn move (b does: bxc3).
  if (!s.empty() && strchr("nrqk", s[0])) s[0] = upper(s[0]);
  // A piece's long form (Ng1-f3, Ng1xf3) as the reader takes it: Ng1f3, Ng1xf3.
  if (s.size() == 6 && strchr("NBRQK", s[0]) && s[3] == '-') s.erase(3, 1);
  // A pawn's promotion piece after the square, with '=' or without, either case.
  static const std::regex pawn_promotion("([a-h](x[a-h])?[18])=?([qrbnQRBN])");
  std::smatch found;
  if (std::regex_match(s, found, pawn_promotion))
    s = found[1].str() + "=" + upper(found[3].str()[0]);
  static const std::regex shape(
      "[NBRQK][a-h]?[1-8]?x?[a-h][1-8]|[a-h](x[a-h])?[1-8](=[QRBN])?|O-O(-O)?");
  return std::regex_match(s, shape) ? s : "";
}

}  // namespace

int read_typed_move(const char* text, board* b, move* m) {
  const std::string t = trimmed(text);
  const int side = b->side_to_move;
  // A set-up position whose side not to move is in check allows no move (it
  // could take the king); asked only once there is a move to play.
  const auto playable = [b, side] { return !in_check(b, 1 - side); };

  std::string c = coordinate_form(t);
  if (!c.empty()) {
    const square from = (c[0] - 'a') + 8 * ('8' - c[1]);
    const square to = (c[2] - 'a') + 8 * ('8' - c[3]);
    if (!(b->all_pieces[side] & square_bit[from])) return TYPED_ILLEGAL;
    // A pawn that reaches the last rank without a piece named becomes a queen.
    if (b->boardarr[from] == PAWN && (promotion_rank[side] & square_bit[to]) && c.size() == 4)
      c += 'q';
    move read{};
    if (!parse_coordinate_move(c.c_str(), b, &read) || !playable() || !is_legal_move(&read, b))
      return TYPED_ILLEGAL;
    *m = read;
    return TYPED_LEGAL;
  }

  const std::string s = san_form(t);
  if (s.empty()) return TYPED_NO_MOVE;
  char work[16];
  snprintf(work, sizeof work, "%s", s.c_str());
  move read{};
  if (!parse_san(work, b, &read) || !playable()) return TYPED_ILLEGAL;
  *m = read;
  return TYPED_LEGAL;
}
