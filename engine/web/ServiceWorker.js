// The page's service worker (sw.js): keeps one version of the game's files, named by their
// content hashes, so that a second visit plays with no network. A new version installs beside
// the running one and waits; it takes over once no page of the old one is open, so an update
// takes effect on the next start, never in the middle of a run. tools/web-pack.py fills in the
// version and the file list.
const VERSION = '{{{ VERSION }}}';
const FILES = {{{ FILES }}};
const CACHE = 'flarewisp-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((n) => n.startsWith('flarewisp-') && n !== CACHE).map((n) => caches.delete(n)))));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;  // the leaderboard's posts go to the network as they are
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return;
  const inScope = url.pathname.slice(scope.pathname.length);
  // The page itself is this version's page, whatever its address's query.
  const key = request.mode === 'navigate' || inScope === '' || inScope === 'index.html' ? './' : inScope;
  if (key !== './' && !FILES.includes(key)) return;  // pictures, the API: the network's
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(key).then((hit) => hit || fetch(request))));
});
