// A small client of Chromium's DevTools protocol over --remote-debugging-pipe:
// no WebSocket and no packages needed.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export class Browser {
  static async launch(executable) {
    const profile = mkdtempSync(join(tmpdir(), 'bankshot-web-'));
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--mute-audio', '--remote-debugging-pipe',
      `--user-data-dir=${profile}`, 'about:blank'];
    // Chromium will not start as root with its sandbox; nobody else needs this.
    if (process.getuid?.() === 0) args.unshift('--no-sandbox');
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const b = new Browser(child, profile);
    await new Promise((resolve, reject) => {
      child.once('error', reject);
      child.once('spawn', resolve);
    });
    // Up once it answers; a browser that exits or stays silent did not start.
    let timer;
    try {
      await Promise.race([
        b.send('Browser.getVersion'),
        b.exited.then((code) => { throw new Error(`it exited (${code})`); }),
        new Promise((_, reject) => { timer = setTimeout(() => reject(new Error('no answer within 30 s')), 30000); }),
      ]);
    } catch (e) {
      await b.close();
      e.message += `\n${b.stderr}`;
      throw e;
    } finally {
      clearTimeout(timer);
    }
    return b;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.stderr = '';
    child.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-4000); });
    // A browser gone mid-message is told by its exit, not by the pipe.
    child.stdio[3].on('error', () => {});
    let buffer = '';
    child.stdio[4].on('data', (d) => {
      buffer += d.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const msg = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (msg.id && this.waiting.has(msg.id)) {
          const { resolve, reject } = this.waiting.get(msg.id);
          this.waiting.delete(msg.id);
          if (msg.error) reject(new Error(`${msg.error.message} (${msg.error.code})`));
          else resolve(msg.result);
        } else if (msg.method) {
          for (const l of this.listeners) l(msg);
        }
      }
    });
    this.exited = new Promise((resolve) => child.once('exit', resolve));
  }

  send(method, params = {}, sessionId) {
    const id = this.next++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.child.stdio[3].write(JSON.stringify(msg) + '\0');
    });
  }

  on(listener) { this.listeners.push(listener); }

  async newPage(width, height, options = {}) {
    // A context of its own starts with empty storage, as a new player's browser does.
    const browserContextId = options.fresh ? (await this.send('Target.createBrowserContext')).browserContextId : undefined;
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', browserContextId });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride', {
      width, height, deviceScaleFactor: options.deviceScaleFactor ?? 1, mobile: !!options.mobile });
    if (options.touch) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    return page;
  }

  async close() {
    try { await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]); } catch {}
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
    await this.exited;
    try { rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }); } catch {}
  }
}

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = [];
    browser.on((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === 'Runtime.consoleAPICalled')
        this.console.push(msg.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
      if (msg.method === 'Runtime.exceptionThrown')
        this.console.push('exception: ' + (msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text));
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error('in the page: ' + (r.exceptionDetails.exception?.description ?? r.exceptionDetails.text));
    return r.result.value;
  }

  // Waits until `expression` is true in the page, or fails after `ms`.
  async waitFor(expression, ms = 20000) {
    const until = Date.now() + ms;
    for (;;) {
      if (await this.evaluate(`!!(${expression})`)) return;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}; console:\n${this.console.slice(-20).join('\n')}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async goto(url) {
    await this.send('Page.navigate', { url });
  }
}
