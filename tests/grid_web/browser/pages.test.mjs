// Web grid pages in a real browser: every page of the case table loads without a script error and
// runs every one of its scripts (a row value holds a script end tag and the start of a comment and
// a script tag), the client's formats and expressions give the server's texts, editing as a person
// would (typing and leaving fields) validates and computes, and the buttons and scriptable methods
// post back a context that the server applies to the same rows. The pages and the expected texts
// come from bin/qw_web_pages.exe, which also applies the posts: one process serving both, as a
// page's seal of its context is its server process's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { Browser, Key, serve } from './webdriver.mjs';

const program = process.env.QW_WEB_PAGES;
const dir = process.env.QW_WEB_DIR;
const windowsPath = (p) => 'Z:' + p.replace(/\//g, '\\');

// The server program, started once: each command a line, each answered "done <code>".
let server;
const answers = [];
let unread = '';
function startServer() {
  server = spawn('wine', [program, 'serve'], { stdio: ['pipe', 'pipe', 'inherit'] });
  server.stdout.setEncoding('latin1');
  server.stdout.on('data', (data) => {
    unread += data;
    for (let eol = unread.indexOf('\n'); eol >= 0; eol = unread.indexOf('\n')) {
      const line = unread.slice(0, eol).replace(/\r$/, '');
      unread = unread.slice(eol + 1);
      const answer = answers.shift();
      if (answer) answer(line);
    }
  });
}

async function pages(command) {
  const line = await new Promise((resolve) => {
    const timer = setTimeout(() => resolve('no answer in 120 s'), 120000);
    answers.push((text) => {
      clearTimeout(timer);
      resolve(text);
    });
    server.stdin.write(`${command} ${windowsPath(dir)}\n`);
  });
  assert.equal(line, 'done 0', `qw_web_pages ${command}`);
}

let manifest, site, browser;

before(async () => {
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  startServer();
  await pages('write');
  manifest = JSON.parse(readFileSync(join(dir, 'manifest.json'), 'latin1'));
  site = await serve(dir);
  browser = await Browser.start();
});

after(async () => {
  if (browser) await browser.stop();
  if (site) site.server.close();
  if (server) {
    const ended = new Promise((resolve) => server.once('exit', resolve));
    server.stdin.end();
    const timer = setTimeout(() => server.kill(), 30000);
    await ended;
    clearTimeout(timer);
  }
});

// Loads a page and answers its script errors: page errors, console errors and alerts. Once the
// page has loaded, its message boxes are recorded instead of shown (the page's alert hook), so
// that the focus the library keeps is the focus a person sees.
async function load(name) {
  await browser.alert();
  await browser.go(site.base + name + '.html');
  const found = await problems();
  await browser.run('window.alerts = []; window.alert = function (m) { window.alerts.push(String(m)); };');
  return found;
}

async function problems() {
  const found = [];
  const alert = await browser.alert();
  if (alert !== null) found.push('alert: ' + alert);
  for (const entry of await browser.log())
    if (entry.level === 'SEVERE' || entry.level === 'WARNING') found.push(entry.message);
  for (const text of await alerts()) found.push('alert: ' + text);
  return found;
}

// The message boxes the page showed since the last call.
async function alerts() {
  return browser.run('var a = window.alerts || []; window.alerts = []; return a;');
}

// The fields posted since the call before, after waiting for count posts at most a second.
async function posted(count = 1) {
  for (let i = 0; i < 50 && site.posts.length < count; i++) await new Promise((r) => setTimeout(r, 20));
  return site.posts.splice(0);
}

// Applies one post to the case's grid on the server: the answer, the first row on page and the rows.
async function apply(page, post) {
  for (const f of readdirSync(dir)) if (f.endsWith('.post') || f.endsWith('.rows')) rmSync(join(dir, f));
  const action = post ? post.htmlrf_action : Buffer.from('');
  const context = post ? post.htmlrf_context : Buffer.from('');
  writeFileSync(join(dir, `${page}.post`), Buffer.concat([action, Buffer.from('\n'), context]));
  await pages('apply');
  const lines = readFileSync(join(dir, `${page}.rows`), 'latin1').split('\n');
  return {
    answer: Number(lines[0]),
    first: Number(lines[1]),
    rows: lines.slice(2).filter((l) => l).map((l) => JSON.parse(l).split('\t')),
  };
}

// Every script element of the page is in the document and ran: the client object exists and the
// completion script, the page's last, gave it its data form.
const kScriptsRan =
  'return [document.getElementsByTagName("script").length, typeof htmlrf == "object" && !!htmlrf.dataForm];';
test('every page of the case table loads without a script error and runs all its scripts', async () => {
  for (const page of manifest.pages) {
    assert.deepEqual(await load(page.name), [], page.name);
    const html = readFileSync(join(dir, `${page.name}.html`), 'latin1');
    // The engine's script tags (a row value's "<script>" is text of a script string).
    const written = (html.match(/<SCRIPT /g) || []).length;
    assert.deepEqual(await browser.run(kScriptsRan), [written, true], page.name);
  }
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
  // A single-line field cannot hold a line break: the page writes it as a break element.
  ' if (/[\\r\\n]/.test(htmlrf.rows[r][g.colNum])) continue;' +
  ' var v = g.compute ? g.compute(htmlrf.exprCtx) : htmlrf.rows[r][g.colNum];' +
  ' var t = htmlrf.displayText(g, v, false); if (t != c.defaultValue) out.push(name + "_" + r + ": " + JSON.stringify(t) + " != " + JSON.stringify(c.defaultValue)); } }' +
  ' return out;';

test("the fields show the server's display texts", async () => {
  for (const page of ['ie', 'locale', 'nav6', 'opera']) {
    assert.deepEqual(await load(page), [], page);
    assert.deepEqual(await browser.run(kDisplayTexts), [], page);
  }
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Types into a field as a person does: select its text, type, leave it with the tab key.
async function type(name, text) {
  const keys = Key.CONTROL + 'a' + Key.NULL + (text === '' ? Key.BACKSPACE : text) + Key.TAB;
  if ((await focused()) === name) await browser.type(keys);
  else await browser.keys(`[name="${name}"]`, keys);
  await sleep(50);
}
const value = (name) => browser.run(`return document.dataForm ? null : htmlrf.dataForm.elements["${name}"].value;`);
const focused = () => browser.run('return document.activeElement ? document.activeElement.name : null;');
// The grid's rows as the server holds them before any post.
let baseline;
async function rowsBefore() {
  if (!baseline) baseline = (await apply('ie', null)).rows;
  return baseline.map((r) => r.slice());
}

test('editing as a person would validates, computes and posts Update back to the same rows', async () => {
  assert.deepEqual(await load('ie'), []);
  await type('n_1', '5');
  assert.equal(await value('twice_1'), '10', 'the computed field of the row');
  assert.deepEqual(await alerts(), []);

  await type('n_1', '-1');
  assert.deepEqual(await alerts(), ['n must not be negative']);
  await sleep(100);
  assert.equal(await focused(), 'n_1', 'the focus stays');
  assert.equal(await browser.run('return htmlrf.rows[1][3];'), 5, 'the value stays');
  await type('n_1', '5');
  assert.deepEqual(await alerts(), []);

  await type('name_1', '');
  assert.deepEqual(await alerts(), ["Value required for item 'name'."]);
  await sleep(100);
  assert.equal(await focused(), 'name_1');
  await type('name_1', 'second');

  await type('d_1', '31.31.2004');
  assert.deepEqual(await alerts(), ["Item '31.31.2004' does not pass validation test."]);
  await sleep(100);
  await type('d_1', '12/31/04');
  assert.deepEqual(await alerts(), []);
  assert.deepEqual(await problems(), []);

  await browser.click('[name="b_update"]');
  const [post] = await posted();
  assert.equal(post.htmlrf_action.toString('latin1'), 'Update');
  const applied = await apply('ie', post);
  const expected = await rowsBefore();
  expected[1][2] = '5';
  assert.deepEqual(applied.rows, expected);
});

test("a password stays on the server: no page holds it, and only a typed one is posted", async () => {
  for (const page of [...manifest.pages.map((p) => p.name), 'expressions']) {
    const html = readFileSync(join(dir, `${page}.html`), 'latin1');
    assert.ok(!/hush-\d/.test(html), `${page} shows a password`);
  }
  assert.deepEqual(await load('ie'), []);
  assert.equal(await value('secret_0'), '');
  assert.equal(await browser.run('return htmlrf.rows[0][13];'), '', 'the row record says only that there is one');
  // the column is required: a field left as it came keeps the server's password, which is there
  await browser.keys('[name="secret_0"]', Key.TAB);
  await sleep(50);
  assert.deepEqual(await alerts(), [], 'a password left as it came is not missing');
  await type('secret_1', 'typed');
  await browser.click('[name="b_update"]');
  const [post] = await posted();
  const applied = await apply('ie', post);
  const expected = await rowsBefore();
  expected[1][12] = 'typed';
  assert.deepEqual(applied.rows, expected);
});

test('a date typed in the locale form shows in the display form', async () => {
  assert.deepEqual(await load('locale'), []);
  await type('d_0', '1.3.2004');
  assert.equal(await value('d_0'), '01.03.2004');
  assert.equal(await browser.run('return htmlrf.rows[0][4].toString();'), '2004-03-01');
  await type('amount_0', '1.234,5');
  assert.equal(await browser.run('return htmlrf.rows[0][5];'), 1234.5);
  assert.deepEqual(await problems(), []);
});

test('a field draws its focus rectangle, and a change its change handler missed is still taken', async () => {
  assert.deepEqual(await load('nav6'), []);
  const [before, editing, during, after, stored, shown] = await browser.run(
    'var c = htmlrf.dataForm.elements["amount_0"]; var before = c.value; c.focus(); var editing = c.value;' +
      ' var during = c.style.borderStyle; c.value = "2,5";' +
      ' c.blur(); return [before, editing, during, c.style.borderStyle, htmlrf.rows[0][5], c.value];'
  );
  // The display form, the value's own text while the field has the focus (it has no edit format).
  assert.equal(before, '$1,234.50');
  assert.equal(editing, '1234.5');
  assert.equal(during, 'dotted');
  assert.equal(after, '');
  assert.equal(stored, 25, 'the thousands character is dropped');
  assert.equal(shown, '$25.00');
  // The page's own members: the rows on the page, and without the saved state one page of them.
  assert.deepEqual(await browser.run('return [htmlrf.rowCount, htmlrf.currPage, htmlrf.pageCount, htmlrf.rowHeight > 0];'),
    [2, 1, 1, true]);
  assert.deepEqual(await problems(), []);
});

test('paging posts its action and the server moves the first row on page', async () => {
  assert.deepEqual(await load('ie'), []);
  await browser.click('[name="b_next"]');
  const [post] = await posted();
  assert.equal(post.htmlrf_action.toString('latin1'), 'PageNext');
  const applied = await apply('ie', post);
  assert.equal(applied.first, 2);
  assert.deepEqual(applied.rows, await rowsBefore());
});

test('a context the server refuses leaves the rows as they were', async () => {
  const applied = await apply('ie', { htmlrf_action: Buffer.from('Update'), htmlrf_context: Buffer.from('(htmlrf 0)((ModifyRow 1') });
  assert.equal(applied.answer, -5);
  assert.deepEqual(applied.rows, await rowsBefore());
});

test("the scriptable methods change, delete and sort rows, and the server applies what they post", async () => {
  assert.deepEqual(await load('ie_scriptable'), []);
  assert.equal(await browser.run('htmlrf.SetItem(2, "n", 7); return htmlrf.GetItem(2, "n");'), 7);
  assert.equal(await browser.run('return htmlrf.ModifiedCount();'), 1);
  assert.equal(await browser.run('return htmlrf.GetItemStatus(2, "n");'), 1);
  // The saved state gives the grid's row count: two pages of two rows.
  assert.deepEqual(await browser.run('return [htmlrf.RowCount(), htmlrf.rowCount, htmlrf.currPage, htmlrf.pageCount];'),
    [2, 3, 1, 2]);
  assert.equal(await value('twice_1'), '14');
  // The note of row 1 holds quotes, a tilde, CR LF, a script end tag and double-byte bytes.
  await browser.run('htmlrf.SetItem(1, "note", htmlrf.GetItem(1, "note"));');
  await browser.run('htmlrf.Update();');
  let [post] = await posted();
  assert.equal(post.htmlrf_action.toString('latin1'), 'Update');
  // The note travels in the context with its tilde escapes.
  assert.notEqual(post.htmlrf_context.toString('latin1').indexOf("(14 0 'a~\"b~'c~~d~r~ne</script><!--<script>f\x82\xa0g')"), -1,
    post.htmlrf_context.toString('latin1'));
  let applied = await apply('ie_scriptable', post);
  let expected = await rowsBefore();
  expected[1][2] = '7';
  assert.deepEqual(applied.rows, expected);
  assert.equal(applied.rows[0][13], manifest.badText);

  assert.deepEqual(await load('ie_scriptable'), []);
  assert.equal(await browser.run('return htmlrf.DeleteRow(1);'), 1);
  assert.equal(await browser.run('return htmlrf.RowCount();'), 1);
  await browser.run('htmlrf.Update();');
  [post] = await posted();
  applied = await apply('ie_scriptable', post);
  assert.deepEqual(applied.rows, (await rowsBefore()).slice(1));

  assert.deepEqual(await load('ie_scriptable'), []);
  await browser.run('htmlrf.SetSort("n D"); htmlrf.Sort();');
  [post] = await posted();
  assert.equal(post.htmlrf_action.toString('latin1'), 'Sort');
  applied = await apply('ie_scriptable', post);
  assert.deepEqual(applied.rows.map((r) => r[0]), ['3', '2', '1']);
  assert.deepEqual(await problems(), []);
});

test("the page's event functions refuse a change and stop a post", async () => {
  assert.deepEqual(await load('ie_events'), []);
  await browser.run(
    'window.htmlrf_ItemChanged = function (row, col, text) { return 1; };' +
      'window.htmlrf_ItemError = function (row, col, text) { window.itemError = [row, col, text]; return 3; };'
  );
  await type('n_1', '7');
  assert.deepEqual(await alerts(), []);
  assert.deepEqual(await browser.run('return window.itemError;'), [2, 'n', '7']);
  assert.equal(await browser.run('return htmlrf.rows[1][3];'), 2);

  await browser.run('window.htmlrf_ButtonClicking = function () { return 1; };');
  await browser.click('[name="b_update"]');
  assert.deepEqual(await posted(), []);
  await browser.run('htmlrf.ButtonClicking = function () { return 0; }; window.htmlrf_OnSubmit = function () { return 1; };');
  await browser.click('[name="b_update"]');
  assert.deepEqual(await posted(), []);
  await browser.run('htmlrf.OnSubmit = function () { return 0; };');
  await browser.click('[name="b_update"]');
  const [post] = await posted();
  assert.equal(post.htmlrf_action.toString('latin1'), 'Update');
  assert.deepEqual(await problems(), []);
});

test('a page that loads the library files gives the inline results', async () => {
  const html = readFileSync(join(dir, 'files.html'), 'latin1');
  assert.equal(html.indexOf('function HTRF_RowframeClass'), -1);
  for (const f of ['common.js', 'dates.js', 'numbers.js', 'strings.js']) assert.notEqual(html.indexOf(f), -1, f);
  assert.deepEqual(await load('files'), []);
  assert.deepEqual(await mismatches(manifest.formats, kEval), []);
  assert.deepEqual(await browser.run(kDisplayTexts), []);
});

// Parsers and the LIKE pattern, worked out by hand (the expression page: short date m/d/yy, "." and
// ","; its LIKE expressions bring the pattern's section).
const kParses = [
  ['RF_DateParse("March 1, 2004")', '2004-03-01'],
  ['RF_DateParse("1-mar-04", "d-mmm-yy")', '2004-03-01'],
  ['RF_DateParse("12/31/99")', '1999-12-31'],
  ['RF_DateParse("2/30/04")', null],
  ['RF_DateParse("31122004", "ddmmyyyy")', '2004-12-31'],
  ['RF_TimeParse("1:05 pm")', '13:05:00'],
  ['RF_TimeParse("25:00")', null],
  ['RF_DatetimeParse("3/1/04 10:05:07")', '2004-03-01 10:05:07'],
  ['RF_FloatParse("1,234.5")', '1234.5'],
  ['RF_FloatParse("(3)")', '-3'],
  ['RF_FloatParse("12.5", "###.00")', '12.5'],
  ['RF_FloatParse("abc")', null],
  ['RF_IntParse("1.5")', null],
  ['RF_StringParse("ab12", "!!##")', 'AB12'],
  ['RF_StringParse("ab1x", "!!##")', null],
  ['RF_ConvertLike("a%b_").test("axxbc")', 'true'],
  ['RF_ConvertLike("a.b").test("axb")', 'false'],
  ['RF_ConvertLike("50!%", "!").test("50%")', 'true'],
  ['RF_ConvertLike("50!%", "!").test("500")', 'false'],
  ['htmlrf.cols[3].validateByType("abc", false)', 'false'],
  ['htmlrf.cols[3].validateByType("", false)', 'true'],
];

test('the parsers read the locale forms, names and edit masks', async () => {
  assert.deepEqual(await load('expressions'), []);
  const checks = kParses.map(([js, expect]) => ({ js, expect: expect === null ? '' : expect }));
  assert.deepEqual(await mismatches(checks, kEval), []);
});

test('the scriptable methods and the events number the rows of the page', async () => {
  // The next page holds the grid's second and third rows: the third is the page's row 2 for the
  // methods and the events alike.
  assert.deepEqual(await load('ie_next'), []);
  assert.equal(await browser.run('return htmlrf.RowCount();'), 2);
  await browser.run('window.clicked = []; window.htmlrf_Clicked = function (row, name) { window.clicked.push([row, name]); };');
  await browser.click('[name="n_2"]');
  // the field's click, then its band's
  assert.deepEqual(await browser.run('return [htmlrf.GetRow(), htmlrf.GetClickedRow(), window.clicked];'),
    [2, 2, [[2, 'n'], [2, 'rowframe']]]);
  assert.equal(await browser.run('return htmlrf.GetItem(htmlrf.GetRow(), "n");'), 3);
  assert.deepEqual(await browser.run('return [htmlrf.SetRow(1), htmlrf.GetRow(), htmlrf.SetRow(3)];'), [1, 1, -1]);
  // After a delete the rows below move up: the page's second row is its first then.
  assert.deepEqual(await load('ie_scriptable'), []);
  assert.equal(await browser.run('return htmlrf.DeleteRow(1);'), 1);
  await browser.run('htmlrf.dataForm.elements["n_1"].focus();');
  assert.equal(await browser.run('return htmlrf.GetRow();'), 1);
  assert.equal(await browser.run('return htmlrf.GetItem(htmlrf.GetRow(), "name");'), 'second');
  assert.deepEqual(await problems(), []);
});

test('GetNextModified goes on after the row it is given, so that a loop over it ends', async () => {
  assert.deepEqual(await load('ie_scriptable'), []);
  await browser.run('htmlrf.SetItem(1, "n", 8); htmlrf.SetItem(2, "n", 9);');
  assert.deepEqual(await browser.run(
    'var r = 0, seen = []; while ((r = htmlrf.GetNextModified(r)) > 0 && seen.length < 5) seen.push(r); return seen;'), [1, 2]);
  assert.equal(await browser.run('return htmlrf.GetNextModified(2);'), 0);
});

// The context of the page's changes applied by the server without an action: its rows as they are.
async function applyContext(page) {
  const context = await browser.run('return htmlrf.GetFullContext();');
  return apply(page, { htmlrf_action: Buffer.from(''), htmlrf_context: Buffer.from(context, 'latin1') });
}

test('InsertRow places the new row before the row given, and the server inserts it there', async () => {
  assert.deepEqual(await load('ie_scriptable'), []);
  assert.equal(await browser.run('return htmlrf.InsertRow(2);'), 2);
  assert.deepEqual(await browser.run(
    'return [htmlrf.RowCount(), htmlrf.GetItem(1, "name"), htmlrf.GetItem(3, "name"), htmlrf.GetItemStatus(2, 0)];'),
    [3, 'first', 'second', 2]);
  await browser.run('htmlrf.SetItem(2, "name", "middle");');
  assert.equal(await browser.run('return htmlrf.InsertRow(5);'), -1, 'no fifth row to insert before');
  let applied = await applyContext('ie_scriptable');
  assert.equal(applied.answer, 0);
  assert.deepEqual(applied.rows.map((r) => r[1]), ['first', 'middle', 'second', 'third']);
  // With a row deleted above it, and appended after the page's last row (before the next page's).
  for (const [script, names] of [['htmlrf.DeleteRow(1); htmlrf.SetItem(htmlrf.InsertRow(1), "name", "new");',
    ['new', 'second', 'third']],
  ['htmlrf.SetItem(htmlrf.InsertRow(0), "name", "new");', ['first', 'second', 'new', 'third']]]) {
    assert.deepEqual(await load('ie_scriptable'), []);
    await browser.run(script);
    applied = await applyContext('ie_scriptable');
    assert.deepEqual(applied.rows.map((r) => r[1]), names, script);
  }
  assert.deepEqual(await problems(), []);
});

test('a field that converts case puts each letter at the caret, over the selection, within its limit', async () => {
  assert.deepEqual(await load('ie'), []);
  await browser.run('var c = htmlrf.dataForm.elements["code_0"]; c.focus(); c.setSelectionRange(2, 2);');
  await browser.type('xy');
  assert.equal(await value('code_0'), 'abXYcd');
  await browser.run('htmlrf.dataForm.elements["code_0"].setSelectionRange(0, 2);');
  await browser.type('z');
  assert.equal(await value('code_0'), 'ZXYcd');
  // q goes in at the caret; then the field holds its six characters and takes no more
  await browser.type('q1w');
  assert.equal(await value('code_0'), 'ZQXYcd');
  await browser.type(Key.TAB);
  await sleep(50);
  assert.equal(await browser.run('return htmlrf.rows[0][12];'), 'ZQXYcd');
  assert.deepEqual(await problems(), []);
});

test('a column two lines high is a text area that keeps its line breaks to the server', async () => {
  assert.deepEqual(await load('ie'), []);
  assert.deepEqual(await browser.run('var c = htmlrf.dataForm.elements["note_1"]; return [c.tagName, c.rows];'),
    ['TEXTAREA', 3]);
  await browser.keys('[name="note_1"]', Key.CONTROL + 'a' + Key.NULL + 'x' + Key.ENTER + 'y' + Key.TAB);
  await sleep(50);
  assert.equal(await browser.run('return htmlrf.rows[1][14];'), 'x\ny');
  await browser.click('[name="b_update"]');
  const [post] = await posted();
  assert.equal((await apply('ie', post)).rows[1][13], 'x\ny');
  assert.deepEqual(await problems(), []);
});

test("a drop-down grid column offers its child grid's rows", async () => {
  assert.deepEqual(await load('ie'), []);
  assert.deepEqual(await browser.run(
    'var s = htmlrf.dataForm.elements["pick_0"], o = []; for (var i = 0; i < s.options.length; i++)' +
      ' o.push([s.options[i].value, s.options[i].text, s.options[i].selected]); return o;'),
    [['p', 'Pea', true], ['q', 'Queue', false]]);
});

test('the client definitions of the columns and computed fields', async () => {
  assert.deepEqual(await load('ie'), []);
  // A number column of the display format [general]: no formats and no format function.
  assert.deepEqual(await browser.run('var g = htmlrf.gobs.id; return [g.getDisplayFormatFunc, g.getEditFormatFunc, g.formatFunc];'),
    [null, null, null]);
  // One column shown by two objects: both defined, both the column's dependents.
  assert.deepEqual(await browser.run('return [htmlrf.gobs.n.colNum, htmlrf.gobs.n2.colNum];'), [3, 3]);
  await type('n_1', '6');
  assert.equal(await value('n2_1'), '6');
  // A computed field whose expression the page cannot compute has no definition.
  assert.equal(await browser.run('return typeof htmlrf.gobs.total;'), 'undefined');
  // The code table validates: neither a display nor a data value is refused.
  await type('colour_0', 'Green');
  assert.deepEqual(await alerts(), ["Item 'Green' does not pass validation test."]);
  await sleep(100);
  await type('colour_0', 'B');
  assert.deepEqual(await alerts(), []);
  assert.equal(await browser.run('return htmlrf.rows[0][8];'), 'B');
  // Without client formatting no format is defined, and no date formatting is written (the number
  // and string formatters come with the columns' parsers).
  assert.deepEqual(await load('ie_unformatted'), []);
  assert.deepEqual(await browser.run(
    'return [typeof RF_FormatDate, htmlrf.gobs.amount.formatFunc, htmlrf.gobs.d.getDisplayFormatFunc];'),
    ['undefined', null, null]);
  assert.deepEqual(await problems(), []);
});

test('an HTML 3.2 page of a grid in pixels is as wide as the grid', async () => {
  // 712 pixels at 96 an inch, 11 to an eighth of an inch: 653.
  assert.deepEqual(await load('html32'), []);
  const [table, right] = await browser.run(
    'var t = document.querySelector("table"); return [t.offsetWidth, t.getBoundingClientRect().right];');
  assert.equal(table, 653);
  assert.ok(right < 712, `the table ends at ${right}`);
});
