// A tiny static server for web/dist (node's http module only). Prints the address it serves.
// PORT=0 picks a free port. It answers as a real host of the page should: the brotli or gzip
// copy the build made beside a file (file.br, file.gz) when the browser accepts it, and
// files whose names carry their content's hash (app.0123456789ab.js) kept by browsers for good.
import { createServer } from 'node:http';
import { createReadStream, existsSync } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { extname, join, normalize, dirname, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const DIST = join(dirname(fileURLToPath(import.meta.url)), 'dist');
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.wav': 'audio/wav',
  '.json': 'application/json',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
/** Kinds of file the build keeps compressed copies of. */
export const COMPRESSIBLE = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.json', '.webmanifest']);
/** A name the build gave its content's hash: its bytes never change. */
const HASHED = /\.[0-9a-f]{12}\.[a-z]+$/;
/** The copies the build keeps, best first, by the encoding a request must accept. */
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

/** The content codings an Accept-Encoding header allows (q=0 refuses one). */
function acceptedEncodings(header) {
  const accepted = new Set();
  for (const part of String(header ?? '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';').map((p) => p.trim());
    const q = params.find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name);
  }
  return accepted;
}

/** The compressed copy of `found` to send, if the request accepts one that the build made. */
async function encodedCopy(found, acceptHeader) {
  if (!COMPRESSIBLE.has(found.ext)) return null;
  const accepted = acceptedEncodings(acceptHeader);
  for (const [encoding, suffix] of ENCODINGS) {
    if (!accepted.has(encoding) && !accepted.has('*')) continue;
    try {
      const info = await stat(found.file + suffix);
      if (info.isFile()) return { encoding, file: found.file + suffix, size: info.size };
    } catch { /* no such copy */ }
  }
  return null;
}

/** The file under `root` that the request's address names, or why there is none: 400 for an
 *  address that does not decode, 404 for anything missing, outside the folder or reached
 *  through a symbolic link that leads out of it. */
async function resolveFile(root, rawUrl) {
  let path;
  try {
    path = decodeURIComponent(new URL(rawUrl ?? '/', 'http://x').pathname);
  } catch {
    return { status: 400 };
  }
  if (path.includes('\0')) return { status: 400 };
  const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  if (!file.startsWith(root + sep)) return { status: 404 };
  try {
    const [real, realRoot] = await Promise.all([realpath(file), realpath(root)]);
    if (!real.startsWith(realRoot + sep)) return { status: 404 };
    const info = await stat(real);
    if (!info.isFile()) return { status: 404 };
    return { status: 200, file: real, ext: extname(file), size: info.size, tag: `"${info.size.toString(36)}-${info.mtimeMs.toString(36)}"` };
  } catch {
    return { status: 404 };
  }
}

const REASONS = { 400: 'bad request', 404: 'not found', 405: 'method not allowed', 500: 'server error' };

function refuse(res, status) {
  res.writeHead(status, { 'content-type': 'text/plain' });
  res.end(REASONS[status]);
}

async function answer(root, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') return refuse(res, 405);
  const found = await resolveFile(root, req.url);
  if (found.status !== 200) return refuse(res, found.status);
  const copy = await encodedCopy(found, req.headers['accept-encoding']);
  const headers = {
    'content-type': types[found.ext] ?? 'application/octet-stream',
    // Hashed names are new names for new bytes; anything else is checked with the server each time.
    'cache-control': HASHED.test(found.file) ? 'public, max-age=31536000, immutable' : 'no-cache',
    etag: copy ? found.tag.replace(/"$/, `-${copy.encoding}"`) : found.tag,
    // Cross-origin isolation: everything is served from here, and isolated pages get a
    // finer performance.now() for the frame figures.
    'cross-origin-opener-policy': 'same-origin',
    'cross-origin-embedder-policy': 'require-corp',
  };
  if (COMPRESSIBLE.has(found.ext)) headers.vary = 'accept-encoding';
  if (copy) headers['content-encoding'] = copy.encoding;
  if (req.headers['if-none-match'] === headers.etag) {
    res.writeHead(304, headers);
    return res.end();
  }
  headers['content-length'] = copy ? copy.size : found.size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') return res.end();
  const stream = createReadStream(copy ? copy.file : found.file);
  // A file that goes away while it is sent ends this response, not the server.
  stream.on('error', () => res.destroy());
  stream.pipe(res);
}

/** Starts serving `root` (web/dist unless told); resolves with the server and its URL. A bad request is answered and
 *  forgotten: it never ends the server. */
export function serve(port = Number(process.env.PORT ?? 8080), host = process.env.HOST ?? '127.0.0.1', root = DIST) {
  const server = createServer((req, res) => {
    answer(root, req, res).catch(() => (res.headersSent ? res.destroy() : refuse(res, 500)));
  });
  return new Promise((resolve) => {
    server.listen(port, host, () => {
      const address = server.address();
      resolve({ server, url: `http://${host}:${address.port}/` });
    });
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  if (!existsSync(join(DIST, 'index.html'))) {
    console.error('serve: web/dist is empty; run `npm run build` first');
    process.exit(1);
  }
  const { url } = await serve();
  console.log(`Tamber is served at ${url}  (Ctrl+C stops)`);
}
