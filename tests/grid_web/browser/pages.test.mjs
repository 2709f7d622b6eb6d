// Web grid pages in a real browser: every page of the case table loads without a script error, the
// client's formats and expressions give the server's texts, editing as a person would (typing and
// leaving fields) validates and computes, and the buttons and scriptable methods post back a
// context that the server applies to the same rows. The pages and the expected texts come from
// bin/qw_web_pages.exe (write), the posts are applied by the same program (apply).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { Browser, Key, serve } from './webdriver.mjs';

const program = process.env.QW_WEB_PAGES;
const dir = process.env.QW_WEB_DIR;
const windowsPath = (p) => 'Z:' + p.replace(/\//g, '\\');

function pages(command) {
  const r = spawnSync('wine', [program, command, windowsPath(dir)], { encoding: 'latin1', timeout: 120000 });
  assert.equal(r.status, 0, `qw_web_pages ${command}: ${r.stderr}`);
}

let manifest, site, browser;

before(async () => {
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  pages('write');
  manifest = JSON.parse(readFileSync(join(dir, 'manifest.json'), 'latin1'));
  site = await serve(dir);
  browser = await Browser.start();
});

after(async () => {
  if (browser) await browser.stop();
  if (site) site.server.close();
});

// Loads a page and answers its script errors: page errors, console errors and alerts.
async function load(name) {
  await browser.go(site.base + name + '.html');
  return problems();
}

async function problems() {
  const found = [];
  const alert = await browser.alert();
  if (alert !== null) found.push('alert: ' + alert);
  for (const entry of await browser.log())
    if (entry.level === 'SEVERE' || entry.level === 'WARNING') found.push(entry.message);
  return found;
}

// The fields posted since the call before, after waiting for count posts at most a second.
async function posted(count = 1) {
  for (let i = 0; i < 50 && site.posts.length < count; i++) await new Promise((r) => setTimeout(r, 20));
  return site.posts.splice(0);
}

// Applies one post to the case's grid on the server: the answer, the first row on page and the rows.
function apply(page, post, tag) {
  for (const f of readdirSync(dir)) if (f.endsWith('.post') || f.endsWith('.rows')) rmSync(join(dir, f));
  const action = post ? post.htmlrf_action : Buffer.from('');
  const context = post ? post.htmlrf_context : Buffer.from('');
  writeFileSync(join(dir, `${page}.post`), Buffer.concat([action, Buffer.from('\n'), context]));
  pages('apply');
  const lines = readFileSync(join(dir, `${page}.rows`), 'latin1').split('\n');
  return {
    answer: Number(lines[0]),
    first: Number(lines[1]),
    rows: lines.slice(2).filter((l) => l).map((l) => JSON.parse(l).split('\t')),
  };
}

test('every page of the case table loads without a script error', async () => {
  for (const page of manifest.pages) assert.deepEqual(await load(page.name), [], page.name);
  assert.deepEqual(await load('expressions'), []);
});

// The mismatches of a table of (script, server text) checks on the loaded page.
async function mismatches(checks, script) {
  const wrong = [];
  for (const c of checks) {
    const got = await browser.run(script, c.js);
    if ((got === null ? '' : got) !== c.expect) wrong.push(`${c.js}: ${JSON.stringify(got)} != ${JSON.stringify(c.expect)}`);
  }
  return wrong;
}
const kEval = 'var v = eval(arguments[0]); return v == null ? null : String(v);';

test("the client's display formats give the server's texts", async () => {
  assert.deepEqual(await load('ie'), []);
  assert.deepEqual(await mismatches(manifest.formats, kEval), []);
  assert.deepEqual(await load('locale'), []);
  assert.deepEqual(await mismatches(manifest.localeFormats, kEval), []);
});

test("compiled expressions run on the page's rows give the server's values", async () => {
  assert.deepEqual(await load('expressions'), []);
  const script =
    'var g = htmlrf.gobs[arguments[0]]; if (!g) return "no object " + arguments[0]; htmlrf.exprCtx.row = 1;' +
    ' var v = g.compute(htmlrf.exprCtx); return v == null ? null : String(v);';
  assert.deepEqual(await mismatches(manifest.expressions, script), []);
  assert.deepEqual(await problems(), []);
});

// Each text field of the detail as the page wrote it (the server's display text) against the
// client's display text of the row's value.
const kDisplayTexts =
  'var out = []; for (var name in htmlrf.gobs) { var g = htmlrf.gobs[name];' +
  ' for (var r = 0; r < htmlrf.rows.length; r++) { var c = htmlrf.findControl(name, r, true);' +
  ' if (!c || !htmlrf.isTextLike(c) || c.type == "hidden") continue; htmlrf.exprCtx.row = r;' +
  ' var v = g.compute ? g.compute(htmlrf.exprCtx) : htmlrf.rows[r][g.colNum];' +
  ' var t = htmlrf.displayText(g, v, false); if (t != c.defaultValue) out.push(name + "_" + r + ": " + JSON.stringify(t) + " != " + JSON.stringify(c.defaultValue)); } }' +
  ' return out;';

test("the fields show the server's display texts", async () => {
  for (const page of ['ie', 'locale', 'nav6', 'opera']) {
    assert.deepEqual(await load(page), [], page);
    assert.deepEqual(await browser.run(kDisplayTexts), [], page);
  }
});
