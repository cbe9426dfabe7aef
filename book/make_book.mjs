// Builds openings.bok from openings.san, checking every move with chess.js.
//
// Regenerate the book (chess.js installed outside the repository):
//   mkdir -p /tmp/bookdeps && cd /tmp/bookdeps && npm init -y && npm install chess.js
//   NODE_PATH=/tmp/bookdeps/node_modules node book/make_book.mjs [in.san [out.bok]]
// (by default book/openings.san is read and book/openings.bok written).
//
// openings.san: one opening line per text line, in SAN from the start
// position; move numbers ("1.", "12...") may stand between the moves; lines
// starting with '#' and blank lines are skipped. A final token "xN" (N >= 2)
// writes the line N times, which makes it N times as likely to be chosen.
// Any illegal, ambiguous or promoting move, a line under 8 half-moves or over
// 199 characters, an accidental duplicate or more than 3144 entries stops the
// build with a message naming the line; openings.bok is then left unchanged.
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
let Chess;
try {
  ({ Chess } = require('chess.js'));
} catch {
  console.error('chess.js not found: install it outside the repository and set NODE_PATH (see the header of make_book.mjs)');
  process.exit(2);
}

const MAX_ENTRY = 199;
const MAX_ENTRIES = 3144;
const MIN_HALF_MOVES = 8;

const here = dirname(fileURLToPath(import.meta.url));
const sanPath = process.argv[2] ?? join(here, 'openings.san');
const bokPath = process.argv[3] ?? join(here, 'openings.bok');

// SAN without check marks and annotations, castling with letter O.
function normalise(token) {
  return token.replace(/[+#!?]+$/, '').replace(/0/g, 'O');
}

// Whether a from-square agrees with a SAN disambiguation ("", file, rank or square).
function fits(from, hint) {
  if (hint.length === 2) return from === hint;
  if (hint.length === 1) return /[a-h]/.test(hint) ? from[0] === hint : from[1] === hint;
  return true;
}

// The one legal move the token names, or an error text.
function findMove(chess, token) {
  const want = normalise(token);
  const legal = chess.moves({ verbose: true });
  const exact = legal.filter((m) => normalise(m.san) === want);
  if (exact.length === 1) return { move: exact[0] };
  // Not the exact SAN text: accept a piece move that names one legal move
  // (extra disambiguation, a missing 'x'), reject an ambiguous one.
  const m = /^([NBRQK])([a-h]?[1-8]?)x?([a-h][1-8])$/.exec(want);
  if (m) {
    const piece = m[1].toLowerCase();
    const hint = m[2];
    const candidates = legal.filter((mv) => mv.piece === piece && mv.to === m[3] && fits(mv.from, hint));
    if (candidates.length > 1) {
      return { error: `ambiguous move ${token} (${candidates.map((c) => c.san).join(' or ')})` };
    }
    if (candidates.length === 1) return { move: candidates[0] };
  }
  return { error: `illegal move ${token}` };
}

function convertLine(text, lineNo) {
  const tokens = text.split(/\s+/).filter((t) => t !== '');
  let repeat = 1;
  const last = tokens[tokens.length - 1];
  if (/^x\d+$/.test(last)) {
    repeat = Number(last.slice(1));
    tokens.pop();
    if (repeat < 2) throw new Error(`line ${lineNo}: weight ${last} must be x2 or more`);
  }
  const chess = new Chess();
  let coords = '';
  let halfMoves = 0;
  for (let token of tokens) {
    // Move numbers, standing alone ("12." "12...") or glued to the move ("12.Nf3").
    token = token.replace(/^\d+\.+/, '');
    if (token === '') continue;
    const found = findMove(chess, token);
    if (found.error) {
      throw new Error(`line ${lineNo}, half-move ${halfMoves + 1}: ${found.error}\n  ${text}`);
    }
    if (found.move.promotion) {
      throw new Error(`line ${lineNo}, half-move ${halfMoves + 1}: promotions cannot stand in the book\n  ${text}`);
    }
    chess.move(found.move.san);
    coords += found.move.from + found.move.to;
    halfMoves++;
  }
  if (halfMoves < MIN_HALF_MOVES) {
    throw new Error(`line ${lineNo}: ${halfMoves} half-moves, at least ${MIN_HALF_MOVES} wanted\n  ${text}`);
  }
  if (coords.length > MAX_ENTRY) {
    throw new Error(`line ${lineNo}: ${coords.length} characters, at most ${MAX_ENTRY} are read\n  ${text}`);
  }
  return { coords, repeat };
}

function main() {
  const lines = readFileSync(sanPath, 'utf8').split(/\r?\n/);
  const entries = [];
  const seen = new Map();
  const errors = [];
  lines.forEach((raw, i) => {
    const text = raw.trim();
    if (text === '' || text.startsWith('#')) return;
    try {
      const { coords, repeat } = convertLine(text, i + 1);
      if (seen.has(coords)) {
        throw new Error(`line ${i + 1}: same moves as line ${seen.get(coords)} (use a weight xN to repeat a line)`);
      }
      seen.set(coords, i + 1);
      for (let k = 0; k < repeat; k++) entries.push(coords);
    } catch (e) {
      errors.push(e.message);
    }
  });
  if (entries.length > MAX_ENTRIES) {
    errors.push(`${entries.length} entries, only the first ${MAX_ENTRIES} are read`);
  }
  if (errors.length > 0) {
    for (const e of errors) console.error(e);
    console.error(`${errors.length} error(s); ${bokPath} not written`);
    process.exit(1);
  }
  writeFileSync(bokPath, entries.join('\n') + '\n');
  console.log(`${entries.length} entries written to ${bokPath}`);
}

main();
