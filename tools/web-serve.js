// Serves a folder over HTTP on the loopback address only; node's built-ins alone.
//   node tools/web-serve.js DIR [PORT]     (PORT 0 or none: a free port)
// As a module: serve(dir, port, routes) -> Promise of the listening server.
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".png": "image/png",
};

// `routes` maps a path to a handler (req, res) for test documents served beside the files.
function serve(dir, port, routes = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    if (routes[url.pathname]) return routes[url.pathname](req, res);
    let name = decodeURIComponent(url.pathname);
    if (name.endsWith("/")) name += "index.html";
    const file = path.resolve(root, "." + name);
    // Only files inside the folder: a ".." in the path never leaves it.
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end("forbidden");
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
        return;
      }
      res.writeHead(200, {
        "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
        "Cache-Control": "no-cache",
      });
      res.end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const dir = process.argv[2] || "build/web";
  const port = Number(process.argv[3] || 8080);
  if (!fs.existsSync(path.join(dir, "index.html"))) {
    console.error(`web-serve: no ${dir}/index.html; run make web first`);
    process.exit(1);
  }
  serve(dir, port)
    .then((server) => {
      console.log(`Tolm is served at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
    })
    .catch((err) => {
      console.error(`web-serve: cannot listen on 127.0.0.1:${port}: ${err.message}`);
      process.exit(1);
    });
}
