// The static server, run as its own process: it hands out web/dist and nothing beside it, and
// a bad request is answered without ending it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const dist = join(web, 'dist');
let server;
let url;

before(async () => {
  server = spawn(process.execPath, [join(web, 'serve.mjs')], { env: { ...process.env, PORT: '0' }, stdio: ['ignore', 'pipe', 'inherit'] });
  url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /served at (http:\/\/\S+)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error(`serve.mjs exited with ${code}: ${out}`)));
  });
});

after(() => server?.kill());

/** A raw GET, so the client neither normalises the dots away nor checks the escapes first. */
function get(path) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    request({ host: u.hostname, port: u.port, path }, (res) => {
      let body = '';
      res.on('data', (c) => (body += c));
      res.on('end', () => resolve({ status: res.statusCode, body }));
    }).on('error', reject).end();
  });
}

/** A raw GET with request headers; the body as bytes, as sent. */
function fetchRaw(path, headers = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    request({ host: u.hostname, port: u.port, path, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
}

test('a file goes out as the best copy the request accepts, and decodes to the file', async () => {
  const wasm = readdirSync(dist).find((f) => f.endsWith('.wasm'));
  const decode = { br: brotliDecompressSync, gzip: gunzipSync, none: (b) => b };
  const cases = [
    ['gzip, deflate, br', 'br'],
    ['br;q=1.0, gzip;q=0.8', 'br'],
    ['gzip, deflate', 'gzip'],
    ['br;q=0, gzip', 'gzip'],
    ['*', 'br'],
    ['identity', 'none'],
    [undefined, 'none'],
  ];
  for (const path of ['/', `/${wasm}`]) {
    const file = readFileSync(join(dist, path === '/' ? 'index.html' : path));
    for (const [accept, expected] of cases) {
      const res = await fetchRaw(path, accept === undefined ? {} : { 'accept-encoding': accept });
      assert.equal(res.headers['content-encoding'] ?? 'none', expected, `${path} with ${accept}`);
      assert.equal(Number(res.headers['content-length']), res.body.length, `${path} with ${accept}: length`);
      assert.ok(decode[expected](res.body).equals(file), `${path} with ${accept}: bytes`);
      assert.equal(res.headers.vary, 'accept-encoding');
    }
  }
  // Pictures are sent as they are, whatever is accepted.
  const png = await fetchRaw('/icon-192.png', { 'accept-encoding': 'br, gzip' });
  assert.equal(png.headers['content-encoding'], undefined);
});

test('files named by their content are kept for good; the page itself is checked again', async () => {
  const hashed = readdirSync(dist).filter((f) => /\.[0-9a-f]{12}\.(js|mjs|wasm|css)$/.test(f));
  assert.deepEqual(hashed.map((f) => f.replace(/\.[0-9a-f]{12}/, '')).sort(), [
    'app.js', 'qr.js', 'scene.js', 'shared.js', 'style.css', 'tamber_web.mjs', 'tamber_web.wasm', 'world-main.js', 'world.js',
  ]);
  for (const file of hashed) {
    assert.equal((await fetchRaw(`/${file}`)).headers['cache-control'], 'public, max-age=31536000, immutable', file);
  }
  const page = await fetchRaw('/', { 'accept-encoding': 'br' });
  assert.equal(page.headers['cache-control'], 'no-cache');
  const again = await fetchRaw('/', { 'accept-encoding': 'br', 'if-none-match': page.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  // Another encoding is another representation, with a tag of its own.
  assert.equal((await fetchRaw('/', { 'accept-encoding': 'gzip', 'if-none-match': page.headers.etag })).status, 200);
  // index.html names every file it loads by its hashed name; the scripts loaded later (the QR
  // encoder, the scene's worker and what it imports) are named by the scripts that load them.
  const html = brotliDecompressSync(page.body).toString('utf8');
  const text = (f) => readFileSync(join(dist, f), 'utf8');
  for (const file of hashed) {
    if (/^(app|style|tamber_web)\./.test(file)) assert.ok(html.includes(file), `index.html names ${file}`);
    else assert.ok(hashed.some((by) => by !== file && /\.m?js$/.test(by) && text(by).includes(file)), `a script names ${file}`);
  }
});

test('an address with a malformed escape is answered 400 and the server goes on', async () => {
  for (const path of ['/%', '/%ff', '/%E0%A4%A', '/index.html%', '//', '/%00']) {
    assert.equal((await get(path)).status, 400, path);
  }
  assert.equal((await get('/')).status, 200);
  assert.equal(server.exitCode, null);
});

test('files outside web/dist are not served, even from a folder whose name starts like it', async () => {
  const sibling = join(web, 'dist-beside');
  mkdirSync(sibling, { recursive: true });
  writeFileSync(join(sibling, 'secret.txt'), 'not for the page');
  try {
    for (const path of ['/../dist-beside/secret.txt', '/%2e%2e%2fdist-beside%2fsecret.txt', '/%2e%2e%2fpackage.json']) {
      const res = await get(path);
      assert.equal(res.status, 404, path);
      assert.ok(!res.body.includes('not for the page'), path);
    }
  } finally {
    rmSync(sibling, { recursive: true, force: true });
  }
});

test('a symbolic link in web/dist is followed only while it stays inside', async () => {
  const outside = mkdtempSync(join(tmpdir(), 'tamber-outside-'));
  writeFileSync(join(outside, 'secret.txt'), 'not for the page');
  const links = { 'link-to-file.txt': join(outside, 'secret.txt'), 'link-to-folder': outside, 'link-inside.html': join(dist, 'index.html') };
  try {
    for (const [name, target] of Object.entries(links)) symlinkSync(target, join(dist, name));
    for (const path of ['/link-to-file.txt', '/link-to-folder/secret.txt']) {
      const res = await get(path);
      assert.equal(res.status, 404, path);
      assert.ok(!res.body.includes('not for the page'), path);
    }
    assert.equal((await get('/link-inside.html')).status, 200);
  } finally {
    for (const name of Object.keys(links)) rmSync(join(dist, name), { force: true });
    rmSync(outside, { recursive: true, force: true });
  }
});
