#include "epd/epd.h"

epd_record* parse_epd(board*, const char*) { return nullptr; }
epd_record* parse_epd_operations(const char*) { return nullptr; }
void free_epd(epd_record* record) { delete record; }
bool same_move(const move* a, const move* b) {
  return a->from_square == b->from_square && a->to_square == b->to_square &&
         a->moving_piece == b->moving_piece;
}
