// The static server hands out web/dist and nothing beside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';

/** A raw GET, so the client does not normalise the dots away first. */
function get(url, path) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    request({ host: u.hostname, port: u.port, path }, (res) => {
      let body = '';
      res.on('data', (c) => (body += c));
      res.on('end', () => resolve({ status: res.statusCode, body, headers: res.headers }));
    }).on('error', reject).end();
  });
}

test('files outside web/dist are not served, even from a folder whose name starts like it', async () => {
  const sibling = join(dirname(fileURLToPath(import.meta.url)), '..', 'dist-beside');
  mkdirSync(sibling, { recursive: true });
  writeFileSync(join(sibling, 'secret.txt'), 'not for the page');
  const { server, url } = await serve(0);
  try {
    for (const path of ['/../dist-beside/secret.txt', '/%2e%2e%2fdist-beside%2fsecret.txt', '/%2e%2e%2fpackage.json']) {
      const res = await get(url, path);
      assert.equal(res.status, 404, path);
      assert.ok(!res.body.includes('not for the page'), path);
    }
  } finally {
    server.close();
    rmSync(sibling, { recursive: true, force: true });
  }
});
