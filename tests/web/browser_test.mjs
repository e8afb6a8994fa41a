#!/usr/bin/env node
// The browser build played in a real browser (headless Chromium, driven over
// its DevTools pipe): level 1's recorded solution wins in the page, a reload
// keeps the progress, the start screen and level 41 come out as the native
// --screenshot draws them, and touches aim and launch.
//
//   node tests/web/browser_test.mjs --web build/web [--bankshot build/debug/bankshot] [--chromium PATH]
//
// Exit 0: every case passed; 1: a case failed; 77 (skipped): there is no
// browser build or no chromium here. Each case prints one line.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { Browser } from './cdp.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const web = resolve(arg('--web', join(root, 'build/web')));
const bankshot = arg('--bankshot', '');
const skip = (why) => { console.log(`skipped: ${why}`); process.exit(77); };

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(':')) if (dir && existsSync(join(dir, name))) return join(dir, name);
  return null;
}
const chromium = arg('--chromium', process.env.BANKSHOT_CHROMIUM || onPath('chromium') || onPath('chromium-browser'));
if (!existsSync(join(web, 'bankshot.wasm'))) skip(`no browser build in ${web} (scripts/web.sh builds it)`);
if (!chromium) skip('no chromium on PATH (BANKSHOT_CHROMIUM names one)');

// The page and the scripts the cases give it, from one local server.
const scripts = new Map();
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.txt': 'text/plain' };
const server = createServer();
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/game/`;
// The page is served under a path of its own: it must use relative URLs only.
let offline = false;  // every request then fails as with no network
server.on('request', (req, res) => {
  if (offline) { req.socket.destroy(); return; }
  if (req.url.startsWith('/game/')) req.url = req.url.slice(5);
  else if (!req.url.startsWith('/scripts/')) { res.writeHead(404); res.end(); return; }
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  if (path.startsWith('/scripts/')) {
    if (!scripts.has(path)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'content-type': 'text/plain' });
    res.end(scripts.get(path));
    return;
  }
  const file = normalize(join(web, path === '/' ? 'index.html' : path));
  if (!file.startsWith(web) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' });
  res.end(readFileSync(file));
});

let browser;
try {
  browser = await Browser.launch(chromium);
} catch (e) {
  console.log(`FAILED: chromium (${chromium}) did not start: ${e.message}`);
  server.close();
  process.exit(1);
}

let n = 0;
function script(text) {
  const path = `/scripts/s${++n}.txt`;
  scripts.set(path, text);
  return `../scripts/s${n}.txt`;
}

// Opens the page and plays `text` there; the replies, parsed.
async function play(page, text, query = '') {
  await page.goto(`${base}index.html?size=540x960&script=${encodeURIComponent(script(text))}${query}`);
  await page.waitFor("document.title.endsWith('done') || document.title.endsWith('failed')", 60000);
  const replies = JSON.parse(await page.evaluate('JSON.stringify(window.bankshotReplies)'));
  return { done: await page.evaluate("document.title.endsWith('done')"), replies: replies.map((l) => JSON.parse(l)) };
}

function decodePng(bytes) {
  let width = 0, height = 0, idat = [];
  for (let at = 8; at < bytes.length;) {
    const len = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[9] !== 6) throw new Error('only 8-bit RGBA pictures are read here');
    } else if (type === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat)), out = Buffer.alloc(width * height * 4), stride = width * 4;
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= 4 ? out[y * stride + x - 4] : 0, b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= 4 && y > 0 ? out[(y - 1) * stride + x - 4] : 0;
      let v = src[x];
      if (f === 1) v += a; else if (f === 2) v += b; else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      out[y * stride + x] = v & 255;
    }
  }
  return { width, height, rgba: out };
}

const cases = [];
const test = (name, body) => cases.push({ name, body });
const check = (ok, message) => { if (!ok) throw new Error(message); };
const expectScene = (reply, scene) =>
  check(reply && reply.scene === scene, `wanted scene ${scene}, got ${JSON.stringify(reply)}`);

const page = await browser.newPage(540, 960);
const solution = readFileSync(join(root, 'content/solutions/level_01.txt'), 'utf8');

let won = null;  // the saved keys once level 1 is won
test('level 1 is won in the page by its recorded solution', async () => {
  const r = await play(page, solution + '\nprefs dump\n', '&scene=5');
  check(r.done, `the script failed: ${JSON.stringify(r.replies.at(-1))}`);
  expectScene(r.replies.at(-2), 3);
  won = r.replies.at(-1).prefs;
  check(won.Level1finished === 1, `saved: ${JSON.stringify(won)}`);
});

test('a reload keeps the progress', async () => {
  check(won, 'level 1 was not won');
  const r = await play(page, 'prefs dump\n');
  check(r.done, `after a reload: ${JSON.stringify(r.replies)}`);
  // The logo screen banks the coins won (COINS) into the purse (GAMECOINS) at start.
  const now = r.replies[0].prefs, coins = (p) => (p.COINS ?? 0) + (p.GAMECOINS ?? 0);
  check(now.Level1finished === 1 && now.SCORE === won.SCORE && coins(now) === coins(won) && coins(won) > 0,
    `after a reload ${JSON.stringify(now)}, before ${JSON.stringify(won)}`);
});

for (const [scene, what, after] of [[1, 'the start screen', 1], [45, 'level 41', 1]]) {
  test(`${what} is drawn as the native screenshot draws it`, async () => {
    if (!bankshot) throw new Error('needs --bankshot (the native program) to compare with');
    const dir = mkdtempSync(join(tmpdir(), 'bankshot-shot-'));
    try {
      const png = join(dir, 'shot.png');
      const native = spawnSync(bankshot, ['--screenshot', png, '--scene', String(scene), '--window', '540x960',
        '--after', String(after), '--data-dir', join(dir, 'data')], { encoding: 'utf8' });
      check(native.status === 0, `native --screenshot: ${native.stderr}`);
      const want = decodePng(readFileSync(png));
      const fresh = await browser.newPage(540, 960, { fresh: true });  // no progress, as with the native's empty data directory
      const r = await play(fresh, `frames ${Math.max(1, Math.round(after * 60))}\n`, `&scene=${scene}&hold`);
      check(r.done, JSON.stringify(r.replies));
      const got = await fresh.evaluate(`(() => {
        const at = Module._bankshot_read_picture();
        if (!at) return null;
        const w = Module._bankshot_picture_width(), h = Module._bankshot_picture_height();
        let s = ''; const px = HEAPU8.subarray(at, at + w * h * 4);
        for (let i = 0; i < px.length; i += 0x8000) s += String.fromCharCode.apply(null, px.subarray(i, i + 0x8000));
        return { w, h, data: btoa(s) };
      })()`);
      await fresh.send('Page.close');
      check(got, 'the page has no picture');
      check(got.w === want.width && got.h === want.height, `size ${got.w}x${got.h}, native ${want.width}x${want.height}`);
      const px = Buffer.from(got.data, 'base64');
      let differ = 0, far = 0, most = 0;
      const box = [got.w, got.h, -1, -1];
      for (let i = 0; i < px.length; i += 4) {
        const d = Math.max(Math.abs(px[i] - want.rgba[i]), Math.abs(px[i + 1] - want.rgba[i + 1]), Math.abs(px[i + 2] - want.rgba[i + 2]));
        if (!d) continue;
        ++differ;
        if (d > 2) ++far;
        most = Math.max(most, d);
        const x = (i / 4) % got.w, y = Math.floor(i / 4 / got.w);
        box[0] = Math.min(box[0], x); box[1] = Math.min(box[1], y); box[2] = Math.max(box[2], x); box[3] = Math.max(box[3], y);
      }
      if (process.env.BANKSHOT_WEB_PICTURES) {
        writeFileSync(join(process.env.BANKSHOT_WEB_PICTURES, `page_${scene}.rgba`), px);
        writeFileSync(join(process.env.BANKSHOT_WEB_PICTURES, `native_${scene}.rgba`), want.rgba);
      }
      // The same rasteriser, but SDL's blending takes SIMD paths natively and
      // plain C in the browser: blended edges (texts, rounded corners) may be
      // off by a level or two, and nothing else may differ at all.
      const all = px.length / 4;
      const said = `${differ} of ${all} pixels differ (${far} by more than 2 of 255, up to ${most}), within x ${box[0]}..${box[2]}, y ${box[1]}..${box[3]} from the top-left`;
      check(far === 0 && differ <= all * 0.02, said);
      return said;
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
}

test('a full storage is told, and the write is made once there is room', async () => {
  const full = await browser.newPage(540, 960);
  try {
    await full.goto(`${base}index.html?scene=1`);
    await full.waitFor('window.bankshotStarted');
    // Fills the page's storage to the browser's quota, to the last byte.
    const junk = await full.evaluate(`(() => {
      let n = 0;
      for (const size of [262144, 16384, 1024, 64, 1]) {
        const chunk = 'x'.repeat(size);
        try { for (;;) { localStorage.setItem('junk:' + n, chunk); ++n; } } catch (e) {}
      }
      return n;
    })()`);
    check(junk > 0, 'the storage took nothing');
    await full.evaluate("bankshotRunScript('prefs set-int SCORE 7')");
    const refused = JSON.parse(await full.evaluate('bankshotReplies.at(-1)'));
    check(refused.saved === false && refused.not_saved?.includes('SCORE') && refused.why,
      `with the storage full: ${JSON.stringify(refused)}`);
    await full.evaluate(`(() => { for (let i = 0; i < ${junk}; ++i) localStorage.removeItem('junk:' + i); })()`);
    await full.evaluate("bankshotRunScript('prefs set-int SCORE 8')");
    const saved = JSON.parse(await full.evaluate('bankshotReplies.at(-1)'));
    check(saved.saved !== false, `with room again: ${JSON.stringify(saved)}`);
  } finally {
    await full.send('Page.close');
  }
  const back = await play(page, 'prefs get SCORE\n');
  check(back.replies[0].int === 8, `after a reload: ${JSON.stringify(back.replies)}`);
});

test('the page opened last keeps the saves; an older one stops and its writes are refused', async () => {
  const older = await browser.newPage(540, 960), newer = await browser.newPage(540, 960);
  try {
    for (const p of [older, newer]) {
      await p.goto(`${base}index.html?scene=1`);
      await p.waitFor('window.bankshotStarted');
    }
    await older.waitFor("document.getElementById('status')?.textContent.includes('another tab')");
    await newer.evaluate("bankshotRunScript('prefs set-int SCORE 9')");
    await older.evaluate("bankshotRunScript('prefs set-int SCORE 1')");
    const refused = JSON.parse(await older.evaluate('bankshotReplies.at(-1)'));
    check(refused.saved === false, `the older page's write: ${JSON.stringify(refused)}`);
  } finally {
    await older.send('Page.close');
    await newer.send('Page.close');
  }
  const back = await play(page, 'prefs get SCORE\n');
  check(back.replies[0].int === 9, `after a reload: ${JSON.stringify(back.replies)}`);
});

test('touches aim and launch', async () => {
  const touch = await browser.newPage(540, 960, { touch: true, mobile: true });
  try {
    await touch.goto(`${base}index.html?scene=5`);
    await touch.waitFor('window.bankshotStarted');
    // Level 1's winning shot, with a finger: press at the middle, drag down
    // and to the right (the arrow points away from it), let go.
    const [x0, y0] = [270, 480], [dx, dy] = [68.4, 187.95];
    const at = (f) => [{ x: x0 + dx * f, y: y0 + dy * f, id: 1 }];
    await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
    for (let i = 1; i <= 12; ++i) {
      await new Promise((r) => setTimeout(r, 16));
      await touch.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(i / 12) });
    }
    await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    // The page plays in real time here: on a busy machine the shot takes longer.
    await touch.waitFor("bankshotRunScript('scene') === 0 && JSON.parse(bankshotReplies.at(-1)).scene === 3", 45000);
  } finally {
    await touch.send('Page.close');
  }
});

test('after its first load the page starts offline, from its service worker', async () => {
  const first = await browser.newPage(540, 960, { fresh: true });
  try {
    await first.goto(`${base}index.html?scene=1`);
    await first.waitFor('window.bankshotStarted');
    // The worker has taken the page's files into its cache.
    await first.waitFor('caches.keys().then((names) => names.length && caches.open(names[0])).then((c) => c && c.keys()).then((k) => k && k.length >= 10)', 45000);
    offline = true;
    // A file that was never cached: answered only by a server.
    const reached = await first.evaluate('fetch("no-such-file").then(() => true, () => false)');
    check(!reached, 'the server is still reached');
    await first.goto(`${base}index.html?scene=1`);
    await first.waitFor("window.bankshotStarted || document.title.endsWith('failed')");
    check(await first.evaluate('window.bankshotStarted === true && !!navigator.serviceWorker.controller'),
      'the game did not start offline from its worker');
  } finally {
    offline = false;
    await first.send('Page.close');
  }
});

let failed = 0;
for (const c of cases) {
  try {
    const said = await c.body();
    console.log(`ok: ${c.name}${said ? ` (${said})` : ''}`);
  } catch (e) {
    ++failed;
    console.log(`FAILED: ${c.name}: ${e.message}`);
  }
}
await browser.close();
server.close();
process.exit(failed ? 1 : 0);
