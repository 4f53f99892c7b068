// A tiny static server for web/dist (node's http module only). Prints the address it serves.
// PORT=0 picks a free port; gzip is used when the browser accepts it, as a real host would.
import { createServer } from 'node:http';
import { createReadStream, existsSync } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { extname, join, normalize, dirname, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createGzip } from 'node:zlib';

const root = join(dirname(fileURLToPath(import.meta.url)), 'dist');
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
const compressible = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.json', '.webmanifest']);

/** The file under `root` that the request's address names, or why there is none: 400 for an
 *  address that does not decode, 404 for anything missing, outside the folder or reached
 *  through a symbolic link that leads out of it. */
async function resolveFile(rawUrl) {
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
    return info.isFile() ? { status: 200, file: real, ext: extname(file), size: info.size } : { status: 404 };
  } catch {
    return { status: 404 };
  }
}

const REASONS = { 400: 'bad request', 404: 'not found', 405: 'method not allowed', 500: 'server error' };

function refuse(res, status) {
  res.writeHead(status, { 'content-type': 'text/plain' });
  res.end(REASONS[status]);
}

async function answer(req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') return refuse(res, 405);
  const found = await resolveFile(req.url);
  if (found.status !== 200) return refuse(res, found.status);
  const headers = {
    'content-type': types[found.ext] ?? 'application/octet-stream',
    'cache-control': 'no-cache',
    // Cross-origin isolation: everything is served from here, and isolated pages get a
    // finer performance.now() for the frame figures.
    'cross-origin-opener-policy': 'same-origin',
    'cross-origin-embedder-policy': 'require-corp',
  };
  const gzip = compressible.has(found.ext) && /\bgzip\b/.test(String(req.headers['accept-encoding'] ?? ''));
  if (gzip) headers['content-encoding'] = 'gzip';
  else headers['content-length'] = found.size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') return res.end();
  const stream = createReadStream(found.file);
  // A file that goes away while it is sent ends this response, not the server.
  stream.on('error', () => res.destroy());
  (gzip ? stream.pipe(createGzip()) : stream).pipe(res);
}

/** Starts serving; resolves with the server and its URL. A bad request is answered and
 *  forgotten: it never ends the server. */
export function serve(port = Number(process.env.PORT ?? 8080), host = process.env.HOST ?? '127.0.0.1') {
  const server = createServer((req, res) => {
    answer(req, res).catch(() => (res.headersSent ? res.destroy() : refuse(res, 500)));
  });
  return new Promise((resolve) => {
    server.listen(port, host, () => {
      const address = server.address();
      resolve({ server, url: `http://${host}:${address.port}/` });
    });
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  if (!existsSync(join(root, 'index.html'))) {
    console.error('serve: web/dist is empty; run `npm run build` first');
    process.exit(1);
  }
  const { url } = await serve();
  console.log(`Tamber is served at ${url}  (Ctrl+C stops)`);
}
