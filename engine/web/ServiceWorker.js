// The page's service worker (sw.js): keeps one version of the game's files, named by their
// content hashes, so that a second visit plays with no network. A new version installs beside
// the running one and waits; it takes over once no page of the old one is open, or when a page
// that starts asks and is the only page open (a reload: that page then starts again from the
// new files), so an update takes effect on the next start, never in the middle of a run.
// tools/web-pack.py fills in the version and the file list.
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

// How long a page that has just been reloaded may still be listed beside its successor.
const REPLACED_PAGE_GONE_MS = 1000;

/// The pages open besides the page `id`, once none is left (empty) or past the time a page
/// replaced by a reload takes to go.
async function othersOpen(id) {
  const until = Date.now() + REPLACED_PAGE_GONE_MS;
  for (;;) {
    const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
    const others = pages.filter((p) => p.id !== id);
    if (others.length === 0 || Date.now() >= until) return others;
    await new Promise((r) => setTimeout(r, 25));
  }
}

// A page that starts while this version waits asks it to take over; it does only if that page is
// the only one open (another may be in a run), and answers whether it does.
self.addEventListener('message', (event) => {
  if (event.data !== 'take-over-if-alone' || !event.ports[0]) return;
  const reply = event.ports[0];
  const page = event.source && event.source.id;
  event.waitUntil((page ? othersOpen(page) : Promise.resolve([null])).then((others) => {
    if (others.length > 0) {
      console.log(`flarewisp: ${others.length} other page(s) of the running version open ` +
                  `(${others.map((p) => (p ? p.visibilityState : 'unknown sender')).join(', ')}); this version waits`);
      return reply.postMessage('staying');
    }
    return self.skipWaiting().then(() => reply.postMessage('taking-over'));
  }));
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
