// A small WebDriver client for Debian's chromium through chromium-driver, over Node's own fetch,
// and the loopback web server that serves a folder of pages and records what their forms post.
// Everything listens on and talks to 127.0.0.1 only.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, normalize } from 'node:path';

const kTypes = { '.html': 'text/html; charset=windows-1252', '.js': 'application/javascript; charset=windows-1252' };

// The bytes of a form field: percent escapes are bytes of the page's code page, "+" a blank.
function formBytes(text) {
  const out = [];
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '+') out.push(0x20);
    else if (c === '%' && i + 2 < text.length + 0) {
      out.push(parseInt(text.substr(i + 1, 2), 16));
      i += 2;
    } else out.push(c.charCodeAt(0));
  }
  return Buffer.from(out);
}

export function parseForm(body) {
  const fields = {};
  for (const part of body.split('&')) {
    if (!part) continue;
    const eq = part.indexOf('=');
    const name = formBytes(eq < 0 ? part : part.substring(0, eq)).toString('latin1');
    fields[name] = formBytes(eq < 0 ? '' : part.substring(eq + 1));
  }
  return fields;
}

// Serves dir; a POST to /post is recorded (its fields as bytes) and answered with a short page.
export async function serve(dir) {
  const posts = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (url.pathname === '/post') {
      const chunks = [];
      for await (const chunk of req) chunks.push(chunk);
      const body = Buffer.concat(chunks).toString('latin1');
      const fields = req.method === 'POST' ? parseForm(body) : parseForm(url.search.substring(1));
      posts.push(fields);
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<html><body>posted</body></html>');
      return;
    }
    if (url.pathname === '/favicon.ico') {
      res.writeHead(204);
      res.end();
      return;
    }
    const file = normalize(join(dir, decodeURIComponent(url.pathname)));
    if (!file.startsWith(dir)) {
      res.writeHead(403);
      res.end();
      return;
    }
    try {
      const data = await readFile(file);
      res.writeHead(200, { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream' });
      res.end(data);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, posts, base: `http://127.0.0.1:${server.address().port}/` };
}

async function freePort() {
  const s = createServer();
  await new Promise((resolve) => s.listen(0, '127.0.0.1', resolve));
  const port = s.address().port;
  await new Promise((resolve) => s.close(resolve));
  return port;
}

export class Browser {
  static async start() {
    const port = await freePort();
    const driver = spawn('chromedriver', [`--port=${port}`, '--allowed-ips=127.0.0.1', '--log-level=OFF'], {
      stdio: 'ignore',
    });
    const b = new Browser(driver, `http://127.0.0.1:${port}`);
    for (let i = 0; i < 100; i++) {
      try {
        const r = await fetch(`${b.base}/status`);
        if (r.ok && (await r.json()).value.ready) break;
      } catch {}
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    b.profile = mkdtempSync(join(tmpdir(), 'qw_chromium_'));
    const args = ['--headless', '--no-first-run', '--disable-background-networking', '--disable-gpu',
      '--disable-dev-shm-usage', `--user-data-dir=${b.profile}`, '--window-size=1400,900'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const session = await b.call('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'chrome',
          unhandledPromptBehavior: 'ignore',
          'goog:chromeOptions': { binary: '/usr/bin/chromium', args },
          'goog:loggingPrefs': { browser: 'ALL' },
        },
      },
    });
    b.session = session.sessionId;
    return b;
  }

  constructor(driver, base) {
    this.driver = driver;
    this.base = base;
  }

  async call(method, path, body) {
    const r = await fetch(this.base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await r.json();
    if (!r.ok) {
      const e = new Error(`${method} ${path}: ${answer.value && answer.value.message}`);
      e.code = answer.value && answer.value.error;
      throw e;
    }
    return answer.value;
  }

  s(path) {
    return `/session/${this.session}${path}`;
  }

  async go(url) {
    await this.call('POST', this.s('/url'), { url });
  }

  async run(script, ...args) {
    return this.call('POST', this.s('/execute/sync'), { script, args });
  }

  // The browser log since the last call: page errors and console messages.
  async log() {
    return this.call('POST', this.s('/se/log'), { type: 'browser' });
  }

  // The open alert's text after accepting it, or null when none is open.
  async alert() {
    try {
      const text = await this.call('GET', this.s('/alert/text'));
      await this.call('POST', this.s('/alert/accept'), {});
      return text;
    } catch (e) {
      if (e.code === 'no such alert') return null;
      throw e;
    }
  }

  async element(css) {
    const e = await this.call('POST', this.s('/element'), { using: 'css selector', value: css });
    return Object.values(e)[0];
  }

  async keys(css, text) {
    const id = await this.element(css);
    await this.call('POST', this.s(`/element/${id}/value`), { text });
  }

  // Keys typed into whatever has the focus, as a keyboard does (a modifier is held down until
  // Key.NULL); the element form of sending keys would move the focus first.
  async type(text) {
    const actions = [];
    const held = [];
    for (const c of text) {
      if (c === Key.NULL) {
        while (held.length) actions.push({ type: 'keyUp', value: held.pop() });
      } else if (c === Key.CONTROL) {
        actions.push({ type: 'keyDown', value: c });
        held.push(c);
      } else actions.push({ type: 'keyDown', value: c }, { type: 'keyUp', value: c });
    }
    while (held.length) actions.push({ type: 'keyUp', value: held.pop() });
    await this.call('POST', this.s('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  async click(css) {
    const id = await this.element(css);
    await this.call('POST', this.s(`/element/${id}/click`), {});
  }

  async stop() {
    try {
      await this.call('DELETE', this.s(''));
    } catch {}
    this.driver.kill();
    await new Promise((resolve) => this.driver.once('exit', resolve));
    rmSync(this.profile, { recursive: true, force: true });
  }
}

// Keys of the WebDriver protocol.
export const Key = { CONTROL: '\uE009', NULL: '\uE000', TAB: '\uE004', BACKSPACE: '\uE003', ENTER: '\uE007' };
