#!/usr/bin/env python3
"""Lays out the browser build for serving: tools/web-pack.py BUILD_DIR OUT_DIR LATER_FILE...

BUILD_DIR is the emscripten build's app/web (index.html, flarewisp.js/.wasm/.data and the icon
tool flarewisp-web-icon.js). OUT_DIR gets:
  index.html              the page, pointing at the files below and at the manifest;
  flarewisp.HASH.js/.wasm/.data   the game, named by the first hex digits of their SHA-256;
  later/NAME.HASH.EXT     what the first frame does not need (LATER_FILE...), fetched afterwards;
  icons/icon-N.HASH.png   the game's icon at 192 and 512 pixels, drawn by its own code;
  manifest.webmanifest    the installable web app's manifest;
  sw.js                   the service worker (engine/web/ServiceWorker.js) with this version's files;
and a .gz and a .br beside every file worth compressing.
"""
import concurrent.futures
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME = 'Flare Wisp'
BACKGROUND = '#000000'  # the page's own background, so a start from the home screen shows no flash
THEME = '#000000'
ICON_SIZES = (192, 512)


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def hashed_name(name, data):
    stem, dot, ext = name.rpartition('.')
    return f'{stem}.{digest(data)}.{ext}' if dot else f'{name}.{digest(data)}'


def png(size, rgba):
    """A size×size RGBA picture as a PNG file (no filtering; zlib at its best)."""
    rows = b''.join(b'\0' + rgba[y * size * 4:(y + 1) * size * 4] for y in range(size))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


def icon(build, size, work):
    raw = os.path.join(work, f'icon-{size}.rgba')
    subprocess.run(['node', os.path.join(build, 'flarewisp-web-icon.js'), str(size), raw], check=True)
    with open(raw, 'rb') as f:
        rgba = f.read()
    if len(rgba) != size * size * 4:
        sys.exit(f'web-pack: the icon tool wrote {len(rgba)} bytes for {size}x{size}')
    return png(size, rgba)


def compress(paths):
    # zopfli writes ordinary gzip, a few per cent smaller than gzip -9 for the same readers.
    # Every file and both encodings at once: each tool runs on one core, for up to minutes.
    gzip = ['zopfli', '--gzip'] if shutil.which('zopfli') else ['gzip', '-9', '-k', '-f', '-n']
    commands = []
    for path in sorted(paths, key=os.path.getsize, reverse=True):  # the longest first
        commands += [gzip + [path], ['brotli', '-q', '11', '-f', '-o', path + '.br', path]]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        for done in pool.map(lambda command: subprocess.run(command), commands):
            if done.returncode != 0:
                sys.exit(f'web-pack: {" ".join(done.args)} failed')


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build, out, later = sys.argv[1], sys.argv[2], sys.argv[3:]
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(os.path.join(out, 'later'))
    os.makedirs(os.path.join(out, 'icons'))

    files = {}  # the build's name -> the served one, relative to OUT

    def put(name, data, served_dir=''):
        served = os.path.join(served_dir, hashed_name(os.path.basename(name), data)) if served_dir else hashed_name(name, data)
        with open(os.path.join(out, served), 'wb') as f:
            f.write(data)
        files[name] = served
        return served

    for name in ('flarewisp.js', 'flarewisp.wasm', 'flarewisp.data'):
        with open(os.path.join(build, name), 'rb') as f:
            put(name, f.read())
    for path in later:
        with open(path, 'rb') as f:
            put('later/' + os.path.basename(path), f.read(), 'later')
    with tempfile.TemporaryDirectory() as work:
        for size in ICON_SIZES:
            put(f'icons/icon-{size}.png', icon(build, size, work), 'icons')

    manifest = {
        'name': NAME,
        'short_name': NAME,
        'description': 'Flick a ball of light up an endless shaft while the camera climbs ever faster.',
        'start_url': './',
        'scope': './',
        'display': 'fullscreen',
        'orientation': 'portrait',
        'background_color': BACKGROUND,
        'theme_color': THEME,
        'icons': [{'src': files[f'icons/icon-{s}.png'], 'sizes': f'{s}x{s}', 'type': 'image/png', 'purpose': 'any'}
                  for s in ICON_SIZES],
    }
    with open(os.path.join(out, 'manifest.webmanifest'), 'w') as f:
        json.dump(manifest, f, indent=2)
        f.write('\n')

    with open(os.path.join(build, 'index.html')) as f:
        page = f.read()
    # The data starts downloading with the page (the game's script asks for it only once it runs;
    # the page itself fetches the code at once).
    head = (f'<link rel="preload" href="{files["flarewisp.data"]}" as="fetch" crossorigin>\n'
            f'<link rel="manifest" href="manifest.webmanifest">\n'
            f'<link rel="icon" type="image/png" sizes="192x192" href="{files["icons/icon-192.png"]}">\n'
            f'<link rel="apple-touch-icon" href="{files["icons/icon-192.png"]}">\n')
    page = page.replace('<link rel="icon" href="data:,">\n', head)
    page = page.replace('<meta name="theme-color" content="#000000">', f'<meta name="theme-color" content="{THEME}">')
    script = '<script async src="flarewisp.js"></script>'
    if script not in page or 'manifest.webmanifest' not in page:
        sys.exit('web-pack: index.html is not the page engine/web/shell.html makes')
    # The map comes before the page's own script, which starts fetching the code with it.
    page = page.replace('<body>\n', f'<body>\n<script>var FLAREWISP_FILES = {json.dumps(files)};</script>\n', 1)
    page = page.replace(script, f'<script async src="{files["flarewisp.js"]}"></script>')
    with open(os.path.join(out, 'index.html'), 'w') as f:
        f.write(page)

    # The service worker keeps this page and every file above; its version is all of their names.
    cached = ['./', 'manifest.webmanifest'] + sorted(files.values())
    with open(os.path.join(ROOT, 'engine', 'web', 'ServiceWorker.js')) as f:
        worker = f.read()
    version = digest((page + '\n'.join(cached)).encode())
    worker = worker.replace('{{{ VERSION }}}', version).replace('{{{ FILES }}}', json.dumps(cached))
    with open(os.path.join(out, 'sw.js'), 'w') as f:
        f.write(worker)

    compress([os.path.join(out, served) for served in files.values() if not served.endswith('.png')] +
             [os.path.join(out, 'index.html')])
    print(f'web-pack: version {version}: ' + ', '.join(sorted(files.values())))


if __name__ == '__main__':
    main()
