// Times the polygon decomposition benchmark and earcut on the same polygons, in one run, and prints
// the ratio per shape and size.
//
//   node bench/earcut/compare.mjs BENCH_BINARY [MIN_N] [MAX_N]
//
// BENCH_BINARY is bench_polygons_bench of a release build; it writes its shapes into a temporary
// folder (MX_POLYGON_DUMP) and is run with Google Benchmark's JSON output.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import earcut from 'earcut';

const [binary, minArg = '1000', maxArg = '100000'] = process.argv.slice(2);
if (!binary) {
  console.error('usage: node compare.mjs BENCH_BINARY [MIN_N] [MAX_N]');
  process.exit(2);
}
const minN = Number(minArg);
const maxN = Number(maxArg);
const dir = mkdtempSync(join(tmpdir(), 'mx-earcut-'));
try {
  const sizes = [];
  for (let n = 10; n <= 100000; n *= 10) if (n >= minN && n <= maxN) sizes.push(n);
  const filter = `BM_Triangulate<.*>/(${sizes.join('|')})$`;
  const out = execFileSync(binary, [`--benchmark_filter=${filter}`, '--benchmark_format=json'], {
    env: { ...process.env, MX_POLYGON_DUMP: dir },
    maxBuffer: 64 << 20,
  });
  const ours = JSON.parse(out.toString()).benchmarks.filter((b) => b.run_type === 'iteration');

  console.log('shape                       n      ours ms   earcut ms   ours/earcut');
  for (const b of ours) {
    const m = /^BM_Triangulate<(.*)>\/(\d+)$/.exec(b.name);
    if (!m) continue;
    const [, shape, n] = m;
    const poly = JSON.parse(readFileSync(join(dir, `${shape}-${n}.json`), 'utf8'));
    // A polygon the sweep refused is reported as such, not as a time of 0.
    const oursMs = b.error_occurred ? NaN : toMs(b.real_time, b.time_unit);
    let earcutMs = NaN;
    try {
      earcutMs = timeEarcut(poly);
    } catch (e) {
      // earcut recurses per split; on some large polygons it runs out of stack.
      console.error(`earcut failed on ${shape}/${n}: ${e.message}`);
    }
    const r = { shape, n: Number(n), oursMs, earcutMs, ratio: oursMs / earcutMs };
    console.log(
      `${r.shape.padEnd(24)} ${String(r.n).padStart(6)} ${fmt(r.oursMs, 3, 11)} ` +
        `${fmt(r.earcutMs, 3, 11)} ${fmt(r.ratio, 2, 12)}`,
    );
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}

function fmt(v, digits, width) {
  return (Number.isFinite(v) ? v.toFixed(digits) : 'failed').padStart(width);
}

function toMs(t, unit) {
  return t * { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[unit];
}

// Median of five rounds; each round repeats earcut until it has run for at least 0.2 s, after a
// warm-up call. A polygon whose warm-up call takes over a second is timed by that call alone, so
// that the slow cases of either side do not make the comparison take hours.
function timeEarcut(poly) {
  const vertices = poly.vertices;
  const holes = poly.holes.length > 0 ? poly.holes : null;
  const first = process.hrtime.bigint();
  earcut(vertices, holes, 2);
  const firstMs = Number(process.hrtime.bigint() - first) / 1e6;
  if (firstMs > 1000) return firstMs;
  const rounds = [];
  for (let r = 0; r < 5; r++) {
    let runs = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0;
    do {
      earcut(vertices, holes, 2);
      runs++;
      elapsed = Number(process.hrtime.bigint() - start) / 1e6;
    } while (elapsed < 200 && runs < 1e6);
    rounds.push(elapsed / runs);
  }
  rounds.sort((a, b) => a - b);
  return rounds[2];
}
