// A plain static file server on 127.0.0.1, as any web server would serve the page: files by
// path, a type by extension, no special headers. Tests may put scripts before the page's own
// (prelude) and answer a path their own way (answer), as a broken or slow server would.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves root; resolves to {url, close(), bytesSent(), prelude, answer(path, handler)} once
// listening on a free port. prelude is a list of scripts for the head of index.html; a handler
// (request, response, body) answers that path instead, with the file's bytes at hand (null when
// there is none), until answer(path, null).
export async function serve(root) {
  let bytes = 0;
  const handlers = new Map();
  const result = {
    prelude: [],
    answer: (path, handler) => (handler ? handlers.set(path, handler) : handlers.delete(path)),
  };
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    if (!file.startsWith(normalize(root) + sep)) {
      response.writeHead(403).end();
      return;
    }
    let body = await readFile(file).catch(() => null);
    if (body !== null && extname(file) === '.html' && result.prelude.length > 0) {
      const scripts = result.prelude.map((script) => `<script>${script}</script>`).join('');
      body = Buffer.from(body.toString('utf8').replace('<head>', `<head>${scripts}`));
    }
    const handler = handlers.get(path);
    if (handler) {
      await handler(request, response, body);
      return;
    }
    if (body === null) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
      'content-length': body.length,
    });
    response.end(body);
    bytes += body.length;
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return Object.assign(result, {
    url: `http://127.0.0.1:${server.address().port}/`,
    bytesSent: () => bytes,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  });
}
