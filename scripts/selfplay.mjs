// The protocol checks no match runner makes, over a few self-play games:
// two processes of the program per game, moves relayed between them with
// clocks kept here as a GUI keeps them, pondering on for one side or both.
// Matches, SPRT and Elo with intervals go through scripts/match (fastchess,
// cutechess-cli); this driver is for what those do not look at:
// - every move checked with chess.js, and over xboard every result line of
//   an engine checked against the rules (a false claim counts);
// - a "ping" (xboard) or "isready" (UCI) during searches, whose answer must
//   come while the engine thinks (xboard: after the move, as the protocol says);
// - each engine's lateness in milliseconds past its clock, move by move;
// - ponder hits and misses over UCI ("go ponder", then ponderhit or stop);
// - a sanitizer's report on an engine's standard error (a build with
//   -fsanitize), logged with the game.
// Over UCI, where engines claim nothing, the checker ends the game by the rules.
//
// chess.js is installed outside the repository:
//   mkdir -p /tmp/qm-chessjs && cd /tmp/qm-chessjs && npm init -y && npm install chess.js
//   NODE_PATH=/tmp/qm-chessjs/node_modules node scripts/selfplay.mjs [options]
// Options: --games 20 --parallel 2 --moves 40 --seconds 10 --protocol xboard
//          --binary build/x86-64/quelmark --log selfplay.log
//          --increment 0 (seconds added per move; --moves 0 --seconds 10
//          --increment 0.1 is 10 s + 0.1 s) --threadsA 1 --threadsB 1 (search
//          threads of each engine) --ponder A (or both, or none) --hash 0 (MB, 0 = default)
// (the program seeds its own generator with the time, so games differ per run)
// Figures: games, results, illegal moves, false claims, time overruns (a move
// that arrives after the mover's clock ran out; a GUI would have flagged the
// first in a game as a time loss), missing answers, hangs and crashes;
// overruns per engine. The exit status is 1 when any of them happened.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { appendFileSync, copyFileSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
let Chess;
try {
  ({ Chess } = require('chess.js'));
} catch {
  console.error('chess.js not found: install it outside the repository and set NODE_PATH (see the header of selfplay.mjs)');
  process.exit(2);
}

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const options = { games: 20, parallel: 2, moves: 40, seconds: 10, increment: 0, threadsA: 1, threadsB: 1, ponder: 'A', hash: 0, protocol: 'xboard', binary: join(root, 'build/x86-64/quelmark'), log: '' };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options)) {
    console.error(`unknown option ${process.argv[i]}`);
    process.exit(2);
  }
  options[key] = typeof options[key] === 'number' ? Number(process.argv[i + 1]) : process.argv[i + 1];
}
options.binary = resolve(options.binary);
if (!['A', 'both', 'none'].includes(options.ponder)) {
  console.error(`unknown --ponder ${options.ponder} (A, both or none)`);
  process.exit(2);
}
if (!['xboard', 'uci'].includes(options.protocol)) {
  console.error(`unknown protocol ${options.protocol} (xboard or uci)`);
  process.exit(2);
}
const book = join(root, 'book/openings.bok');
const MAX_PLIES = 1200;  // far beyond what the fifty-move rule allows without a capture
const GRACE_MS = 15000;  // past the mover's clock before a silent engine counts as hung
const SANITIZER = /ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|UndefinedBehaviorSanitizer/;

// Whether an engine ponders: A alone, or both with --ponder both.
const ponders = (e) => options.ponder === 'both' || (options.ponder === 'A' && e.name === 'A');

function log(text) {
  if (options.log) appendFileSync(options.log, text + '\n');
}

// One program in its own working directory, its output split into lines.
class Engine {
  constructor(name) {
    this.name = name;
    this.dir = mkdtempSync(join(tmpdir(), 'quelmark_selfplay_'));
    if (existsSync(book)) copyFileSync(book, join(this.dir, 'openings.bok'));
    this.proc = spawn(options.binary, [], { cwd: this.dir, stdio: ['pipe', 'pipe', 'pipe'] });
    this.lines = [];
    this.waiters = [];
    this.err = '';
    this.exit = null;
    let partial = '';
    this.proc.stdout.on('data', (chunk) => {
      partial += chunk.toString('latin1');
      let at;
      while ((at = partial.indexOf('\n')) >= 0) {
        this.lines.push({ text: partial.slice(0, at), time: Date.now() });
        partial = partial.slice(at + 1);
      }
      this.wake();
    });
    this.proc.stderr.on('data', (chunk) => { this.err += chunk.toString('latin1'); });
    this.proc.on('exit', (code, signal) => { this.exit = { code, signal }; this.wake(); });
    this.proc.stdin.on('error', () => {});
  }
  wake() {
    const w = this.waiters;
    this.waiters = [];
    for (const f of w) f();
  }
  send(text) {
    if (this.exit === null) this.proc.stdin.write(text + '\n');
  }
  // Waits for a line matching re from index from on; answers {index, line} or null on timeout/exit.
  async waitLine(re, from, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      for (let i = from; i < this.lines.length; i++) if (re.test(this.lines[i].text)) return { index: i, line: this.lines[i] };
      if (this.exit !== null || Date.now() >= deadline) return null;
      await new Promise((res) => {
        this.waiters.push(res);
        setTimeout(res, Math.min(200, Math.max(1, deadline - Date.now())));
      });
    }
  }
  async quit() {
    this.send('quit');
    const deadline = Date.now() + 20000;
    while (this.exit === null && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    if (this.exit === null) {
      this.proc.kill('SIGKILL');
      while (this.exit === null) await new Promise((r) => setTimeout(r, 50));
      return 'hang';
    }
    return this.exit.code === 0 ? 'ok' : 'crash';
  }
  cleanup() {
    if (this.exit === null) this.proc.kill('SIGKILL');
    rmSync(this.dir, { recursive: true, force: true });
  }
}

const RESULT = /^(1-0|0-1|1\/2-1\/2) \{([^}]*)\}/;

// Whether the checker agrees with an engine's result line.
function confirms(chess, result, reason) {
  if (result === '1-0') return chess.isCheckmate() && chess.turn() === 'b';
  if (result === '0-1') return chess.isCheckmate() && chess.turn() === 'w';
  if (/Stalemate/.test(reason)) return chess.isStalemate();
  if (/50 move/.test(reason)) return chess.isDrawByFiftyMoves();
  if (/repetition/.test(reason)) return chess.isThreefoldRepetition();
  if (/Insufficient/.test(reason)) return chess.isInsufficientMaterial();
  return false;
}

function ruleEnd(chess) {
  if (chess.isCheckmate()) return { result: chess.turn() === 'w' ? '0-1' : '1-0', reason: 'checkmate (checker)' };
  if (chess.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate (checker)' };
  if (chess.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material (checker)' };
  if (chess.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'repetition (checker)' };
  if (chess.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: '50 moves (checker)' };
  return null;
}

// Plays a coordinate move on the checker; null when it is not legal there.
function checkedMove(chess, text) {
  try {
    return chess.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text.length > 4 ? text[4] : undefined });
  } catch {
    return null;
  }
}

// Charges a move that took elapsed ms to the mover's clock (a new period
// adds its time); a move after the clock ran out is an overrun.
function chargeClock(g, clock, movesMade, mover, elapsed) {
  const left = clock.get(mover) - elapsed;
  if (left < 0) {
    g.overruns++;
    g.worstLateMs = Math.max(g.worstLateMs, -left);
    const side = g.late[mover.name];
    if (side.overruns++ === 0) side.timeLoss = true;
    side.worstMs = Math.max(side.worstMs, -left);
  }
  movesMade.set(mover, movesMade.get(mover) + 1);
  clock.set(mover, left + options.increment * 1000 + (options.moves > 0 && movesMade.get(mover) % options.moves === 0 ? options.seconds * 1000 : 0));
}

// A move that took elapsed ms: charged to the mover's clock and played on the
// checker; false, with the game left unfinished, when it is not legal there.
function takeMove(g, chess, clock, movesMade, mover, text, elapsed) {
  chargeClock(g, clock, movesMade, mover, elapsed);
  if (!checkedMove(chess, text)) {
    g.illegal++;
    g.result = '*';
    g.reason = `illegal move ${text} by ${mover.name} at ${chess.fen()}`;
    return false;
  }
  g.moves.push(`${text}/${elapsed}`);
  g.plies++;
  return true;
}

// Quits an engine at the end of a game: a hang, a crash or a sanitizer report counts.
async function stopEngine(g, number, e) {
  const how = await e.quit();
  if (how === 'hang') g.hangs++;
  if (how === 'crash') g.crashes++;
  if (SANITIZER.test(e.err)) {
    g.crashes++;
    log(`game ${number} ${e.name} sanitizer:\n${e.err.slice(0, 3000)}`);
  }
}

// Per engine: moves past its clock, the worst, and whether it lost on time.
const lateRecord = () => ({ A: { overruns: 0, worstMs: 0, timeLoss: false }, B: { overruns: 0, worstMs: 0, timeLoss: false } });

async function playGame(number) {
  const g = { number, result: '', reason: '', plies: 0, illegal: 0, falseClaims: 0, overruns: 0, hangs: 0, crashes: 0, pongsMissing: 0, worstLateMs: 0, moves: [], late: lateRecord() };
  // The pondering side alternates with the colours: engine A ponders and plays White in odd games.
  const a = new Engine('A'), b = new Engine('B');
  const white = number % 2 ? a : b;
  const black = white === a ? b : a;
  const chess = new Chess();
  const clock = new Map([[white, options.seconds * 1000], [black, options.seconds * 1000]]);
  const movesMade = new Map([[white, 0], [black, 0]]);
  const cursor = new Map([[white, 0], [black, 0]]);
  let ping = 0;
  const pings = new Map([[white, []], [black, []]]);
  try {
    for (const e of [white, black]) {
      e.send('xboard');
      e.send('protover 2');
      if (!(await e.waitLine(/^feature .*done=1/, 0, 30000))) throw Object.assign(new Error('no feature line'), { kind: e.exit ? 'crash' : 'hang' });
      e.send('new');
      e.send(ponders(e) ? 'hard' : 'easy');
      e.send(`level ${options.moves} 0:${String(options.seconds).padStart(2, '0')} ${options.increment}`);
      const threads = e.name === 'A' ? options.threadsA : options.threadsB;
      if (threads > 1) e.send(`cores ${threads}`);
    }
    let mover = white;
    let lastMove = null;
    for (;;) {
      const other = mover === white ? black : white;
      const cs = (ms) => Math.max(0, Math.floor(ms / 10));
      mover.send(`time ${cs(clock.get(mover))}`);
      mover.send(`otim ${cs(clock.get(other))}`);
      if (g.plies % 7 === 3) {
        ping++;
        pings.get(mover).push(ping);
        mover.send(`ping ${ping}`);
      }
      const sent = Date.now();
      mover.send(lastMove === null ? 'go' : lastMove);
      // The move, or a result line that ends the game on the move just sent.
      const got = await mover.waitLine(/^move |^(1-0|0-1|1\/2-1\/2) \{/, cursor.get(mover), clock.get(mover) + GRACE_MS);
      if (!got) throw Object.assign(new Error(`${mover.name} silent`), { kind: mover.exit ? 'crash' : 'hang' });
      cursor.set(mover, got.index + 1);
      const r = RESULT.exec(got.line.text);
      if (r) {
        g.result = r[1];
        g.reason = r[2];
        if (!confirms(chess, r[1], r[2])) g.falseClaims++;
        break;
      }
      const text = got.line.text.slice(5).trim();
      if (!takeMove(g, chess, clock, movesMade, mover, text, got.line.time - sent)) break;
      lastMove = text;
      // A result line the mover prints after its own move; when the checker
      // sees the game over, give the engine a moment to print it.
      const end = ruleEnd(chess);
      const after = await mover.waitLine(RESULT, cursor.get(mover), end ? 2000 : 0);
      if (after) {
        const rr = RESULT.exec(after.line.text);
        g.result = rr[1];
        g.reason = rr[2];
        if (!confirms(chess, rr[1], rr[2])) g.falseClaims++;
        break;
      }
      // Mate and stalemate end the game whether claimed or not; the draws the
      // engines may play on through are theirs to claim.
      if (end && (chess.isCheckmate() || chess.isStalemate())) {
        g.result = end.result;
        g.reason = end.reason;
        break;
      }
      if (g.plies >= MAX_PLIES) {
        g.result = '1/2-1/2';
        g.reason = 'ply limit (checker)';
        break;
      }
      mover = other;
    }
    // Let the receiver see the last move too, then stop both.
    for (const e of [white, black]) e.send(`result ${g.result === '*' ? '*' : g.result} {${g.reason}}`);
  } catch (err) {
    g.result = '*';
    g.reason = err.message;
    if (err.kind === 'hang') g.hangs++;
    else g.crashes++;
  }
  for (const e of [white, black]) {
    await stopEngine(g, number, e);
    const pongs = e.lines.filter((l) => l.text.startsWith('pong ')).map((l) => Number(l.text.slice(5)));
    const want = pings.get(e);
    if (pongs.join(',') !== want.join(',')) g.pongsMissing += Math.max(1, want.length - pongs.length);
    e.cleanup();
  }
  log(`game ${number}: ${g.result} {${g.reason}} plies ${g.plies} overruns ${g.overruns} (A ${g.late.A.overruns}, B ${g.late.B.overruns}) moves ${g.moves.join(' ')}`);
  return g;
}

// One game over UCI. A pondering engine gets "go ponder" on the move it
// predicted; when the opponent's move comes, "ponderhit" if it was that move
// (its clock runs from then on), else "stop" (the bestmove it answers with is
// discarded) and a normal search of the real position.
async function playGameUci(number) {
  const g = { number, result: '', reason: '', plies: 0, illegal: 0, falseClaims: 0, overruns: 0, hangs: 0, crashes: 0, pongsMissing: 0, worstLateMs: 0, moves: [], late: lateRecord(), ponderHits: 0, ponderMisses: 0 };
  const a = new Engine('A'), b = new Engine('B');
  const white = number % 2 ? a : b;
  const black = white === a ? b : a;
  const chess = new Chess();
  const clock = new Map([[white, options.seconds * 1000], [black, options.seconds * 1000]]);
  const movesMade = new Map([[white, 0], [black, 0]]);
  const cursor = new Map([[white, 0], [black, 0]]);
  const played = [];
  // Each pondering engine's search on the opponent's time: the move it ponders on.
  const pondering = new Map();
  const goLine = (mover, extra) => {
    const wt = Math.max(0, Math.round(clock.get(white))), bt = Math.max(0, Math.round(clock.get(black)));
    const left = options.moves > 0 ? options.moves - (movesMade.get(mover) % options.moves) : 0;
    const inc = options.increment > 0 ? ` winc ${Math.round(options.increment * 1000)} binc ${Math.round(options.increment * 1000)}` : '';
    return `go ${extra}wtime ${wt} btime ${bt}${inc}${left ? ` movestogo ${left}` : ''}`;
  };
  const position = (moves) => `position startpos${moves.length ? ' moves ' + moves.join(' ') : ''}`;
  const waitBest = async (e, timeoutMs) => {
    const got = await e.waitLine(/^bestmove /, cursor.get(e), timeoutMs);
    if (!got) throw Object.assign(new Error(`${e.name} silent`), { kind: e.exit ? 'crash' : 'hang' });
    cursor.set(e, got.index + 1);
    return got;
  };
  try {
    for (const e of [white, black]) {
      e.send('uci');
      if (!(await e.waitLine(/^uciok$/, 0, 30000))) throw Object.assign(new Error('no uciok'), { kind: e.exit ? 'crash' : 'hang' });
      e.send(`setoption name Ponder value ${ponders(e)}`);
      e.send(`setoption name Threads value ${e === a ? options.threadsA : options.threadsB}`);
      if (options.hash > 0) e.send(`setoption name Hash value ${options.hash}`);
      e.send('ucinewgame');
      e.send('isready');
      if (!(await e.waitLine(/^readyok$/, 0, 30000))) throw Object.assign(new Error('no readyok'), { kind: e.exit ? 'crash' : 'hang' });
      e.lines.length = 0;
    }
    let mover = white;
    for (;;) {
      const other = mover === white ? black : white;
      // The mover's clock runs from here, also while a ponder search is stopped.
      const sent = Date.now();
      if (pondering.has(mover)) {
        const last = played[played.length - 1];
        if (last === pondering.get(mover)) {
          mover.send('ponderhit');
          g.ponderHits++;
        } else {
          mover.send('stop');
          await waitBest(mover, GRACE_MS);  // the answer to the ponder search, discarded
          mover.send(position(played));
          mover.send(goLine(mover, ''));
          g.ponderMisses++;
        }
        pondering.delete(mover);
      } else {
        mover.send(position(played));
        mover.send(goLine(mover, ''));
      }
      // Now and then an isready while the engine thinks: readyok must come at once.
      if (g.plies % 7 === 3) {
        const mark = mover.lines.length;
        mover.send('isready');
        const ready = await mover.waitLine(/^readyok$/, mark, 5000);
        if (!ready) g.pongsMissing++;
      }
      const got = await waitBest(mover, clock.get(mover) + GRACE_MS);
      const words = got.line.text.split(/\s+/);
      const text = words[1] || '';
      if (!takeMove(g, chess, clock, movesMade, mover, text, got.line.time - sent)) break;
      played.push(text);
      const end = ruleEnd(chess);
      if (end) {
        g.result = end.result;
        g.reason = end.reason;
        break;
      }
      if (g.plies >= MAX_PLIES) {
        g.result = '1/2-1/2';
        g.reason = 'ply limit (checker)';
        break;
      }
      // The pondering engine thinks on the move it predicted.
      if (ponders(mover) && words[2] === 'ponder' && words[3]) {
        const predicted = words[3];
        if (!checkedMove(new Chess(chess.fen()), predicted)) {
          g.illegal++;
          g.result = '*';
          g.reason = `illegal ponder move ${predicted} by ${mover.name} at ${chess.fen()}`;
          break;
        }
        mover.send(position([...played, predicted]));
        mover.send(goLine(mover, 'ponder '));
        pondering.set(mover, predicted);
      }
      mover = other;
    }
    // A ponder search still running when the game ended gets its stop.
    for (const e of pondering.keys()) {
      e.send('stop');
      await waitBest(e, GRACE_MS);
    }
  } catch (err) {
    g.result = '*';
    g.reason = err.message;
    if (err.kind === 'hang') g.hangs++;
    else g.crashes++;
  }
  for (const e of [white, black]) {
    await stopEngine(g, number, e);
    e.cleanup();
  }
  log(`game ${number}: ${g.result} {${g.reason}} plies ${g.plies} overruns ${g.overruns} (A ${g.late.A.overruns}, B ${g.late.B.overruns}) ponder hits ${g.ponderHits} misses ${g.ponderMisses} moves ${g.moves.join(' ')}`);
  return g;
}

async function main() {
  if (!existsSync(options.binary)) {
    console.error(`no program at ${options.binary}`);
    process.exit(2);
  }
  if (options.log) writeFileSync(options.log, '');
  const results = [];
  let next = 1;
  const started = Date.now();
  async function worker() {
    while (next <= options.games) {
      const n = next++;
      const g = options.protocol === 'uci' ? await playGameUci(n) : await playGame(n);
      results.push(g);
      const t = Math.round((Date.now() - started) / 1000);
      console.log(`[${t}s] game ${n}: ${g.result} {${g.reason}} ${g.plies} plies${g.overruns ? `, ${g.overruns} overruns (A ${g.late.A.overruns}, B ${g.late.B.overruns}; worst ${g.worstLateMs} ms late)` : ''}${g.illegal ? ', ILLEGAL MOVE' : ''}${g.hangs ? ', HANG' : ''}${g.crashes ? ', CRASH' : ''}${g.falseClaims ? ', FALSE CLAIM' : ''}`);
    }
  }
  await Promise.all(Array.from({ length: options.parallel }, worker));
  const sum = (k) => results.reduce((s, g) => s + g[k], 0);
  const count = (f) => results.filter(f).length;
  console.log(`\ngames ${results.length} over ${options.protocol} (${options.moves} moves in ${options.seconds} s + ${options.increment} s, pondering ${{ A: 'on for A', both: 'on for both', none: 'off' }[options.ponder]})`);
  if (options.protocol === 'uci') console.log(`ponder hits ${sum('ponderHits')}, misses ${sum('ponderMisses')}`);
  console.log(`results: 1-0 ${count((g) => g.result === '1-0')}, 0-1 ${count((g) => g.result === '0-1')}, 1/2-1/2 ${count((g) => g.result === '1/2-1/2')}, unfinished ${count((g) => g.result === '*')}`);
  const reasons = {};
  for (const g of results) reasons[g.reason.replace(/ by [AB] at .*/, '')] = (reasons[g.reason.replace(/ by [AB] at .*/, '')] || 0) + 1;
  console.log('endings: ' + Object.entries(reasons).map(([k, v]) => `${k}: ${v}`).join('; '));
  console.log(`illegal moves ${sum('illegal')}, false claims ${sum('falseClaims')}, time overruns ${sum('overruns')} (in ${count((g) => g.overruns > 0)} games, worst ${Math.max(0, ...results.map((g) => g.worstLateMs))} ms), hangs ${sum('hangs')}, crashes ${sum('crashes')}, missing ${options.protocol === 'uci' ? 'readyok' : 'pongs'} ${sum('pongsMissing')}`);
  for (const side of ['A', 'B']) {
    const lates = results.map((g) => g.late[side]);
    console.log(`${side} (threads ${side === 'A' ? options.threadsA : options.threadsB}): overruns ${lates.reduce((s, l) => s + l.overruns, 0)}, ` +
                `time losses ${lates.filter((l) => l.timeLoss).length}, worst ${Math.max(0, ...lates.map((l) => l.worstMs))} ms late`);
  }
  console.log(`average plies ${(sum('plies') / Math.max(1, results.length)).toFixed(1)}; wall time ${Math.round((Date.now() - started) / 1000)} s`);
  process.exit(sum('illegal') + sum('falseClaims') + sum('hangs') + sum('crashes') + count((g) => g.result === '*') ? 1 : 0);
}

main();
