#!/usr/bin/env node
// The browser build's figures in headless Chromium, for bench/run's web
// section: the download (gzipped), the first frame on the canvas after a
// navigation, a level frame's time in the page and the memory of the page
// while a level plays. Prints one JSON object.
//
//   node bench/web.mjs --web build/web [--runs N] [--chromium PATH]
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { Browser } from '../tests/web/cdp.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const web = resolve(arg('--web', 'build/web'));
const runs = Math.max(1, parseInt(arg('--runs', '5'), 10));
const chromium = arg('--chromium', process.env.BANKSHOT_CHROMIUM || '/usr/bin/chromium');
if (!existsSync(join(web, 'bankshot.wasm'))) { console.error(`bench/web.mjs: no browser build in ${web}`); process.exit(2); }
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };

// What a first visit downloads: every file of the page, each gzipped as a server would send it.
let gz = 0;
const walk = (dir) => {
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) walk(p);
    else gz += gzipSync(readFileSync(p), { level: 9 }).length;
  }
};
walk(web);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = createServer((req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = normalize(join(web, path === '/' ? 'index.html' : path));
  if (!file.startsWith(web) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' });
  res.end(readFileSync(file));
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

const browser = await Browser.launch(chromium);
const figures = { download_gzip_bytes: gz };
try {
  // A fresh context each time: nothing cached, as at a first visit.
  const paints = [];
  for (let i = 0; i < runs; ++i) {
    const page = await browser.newPage(540, 960, { fresh: true });
    await page.goto(`${base}index.html?scene=0&size=540x960`);
    await page.waitFor('window.bankshotFirstFrame !== undefined', 30000);
    paints.push(await page.evaluate('window.bankshotFirstFrame'));
    await page.send('Page.close');
  }
  figures.first_frame_ms = median(paints);

  // A level's frames with the ball in flight, played by the page's driver:
  // the time of each, drawing and putting on the canvas included.
  figures.frame_ms = {};
  for (const [label, scene] of [['level 1', 5], ['level 41', 45]]) {
    const times = [];
    let memory = null;
    for (let i = 0; i < runs; ++i) {
      const page = await browser.newPage(540, 960, { fresh: true });
      await page.goto(`${base}index.html?scene=${scene}&size=540x960&hold&script=data:,frames%201`);
      await page.waitFor("document.title.endsWith('done') || document.title.endsWith('failed')", 30000);
      // The level played once untimed first: the browser compiles the hot
      // code at its best only after it has run a while.
      const r = await page.evaluate(`(() => {
        bankshotRunScript('drag 136.8 -375.9\\nframes 180\\nload ${scene}\\nframes 1');
        bankshotRunScript('drag 136.8 -375.9\\nframes 10');
        const t0 = performance.now();
        const code = bankshotRunScript('frames 180');
        return { ms: (performance.now() - t0) / 180, code };
      })()`);
      if (r.code !== 0) throw new Error(`${label}: the script failed: ${await page.evaluate('bankshotReplies.at(-1)')}`);
      times.push(r.ms);
      if (label === 'level 1' && i === 0) {
        await page.send('HeapProfiler.collectGarbage').catch(() => {});
        const m = await page.send('Performance.enable').then(() => page.send('Performance.getMetrics'));
        const metric = (name) => m.metrics.find((x) => x.name === name)?.value ?? 0;
        memory = { wasm_bytes: await page.evaluate('HEAPU8.length'), js_heap_bytes: metric('JSHeapUsedSize') };
      }
      await page.send('Page.close');
    }
    figures.frame_ms[label] = median(times);
    if (memory) figures.memory = memory;
  }
} finally {
  await browser.close();
  server.close();
}
console.log(JSON.stringify(figures));
