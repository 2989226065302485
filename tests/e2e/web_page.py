#!/usr/bin/env python3
"""Runs the site in headless Chromium and collects what a headless run leaves behind.

    web_page.py SITE_DIR OUT_DIR QUERY [--keys FILE] [--js-flags FLAGS]

Serves SITE_DIR on 127.0.0.1 (a free port) with the files of OUT_DIR under /run/, loads
index.html?QUERY in headless Chromium, drives it through the DevTools protocol and waits for
the program to end. Writes into OUT_DIR: every PNG the run left in its file system, stderr.txt
(the program's standard error), status.txt (its exit code), frames.txt (milliseconds
between animation frames), run-ms.txt (milliseconds from main to exit) and thread-ms.txt
(the processor time of the page's thread, in milliseconds, from its start to the end of the
run). --js-flags passes FLAGS to Chromium's JavaScript engine. With --keys, FILE holds
browser input to dispatch as the page's own keyboard and mouse events, one per line, once
the page runs:
    key CODE            press and release (CODE as KeyboardEvent.code: F10, ArrowDown, Enter)
    click X Y           a left click on screen pixel (X, Y), wherever the canvas shows it
    wheel X Y N         N notches of the wheel towards the user over screen pixel (X, Y)
    until-frames N      wait until N animation frames have gone by
    shot NAME           once the program has taken all input, save the screen as NAME
    close               the page asks the program to close
Exits 0 when the page ran to its end, 77 when Chromium is missing, 1 otherwise.
"""
import base64
import functools
import http.server
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

RUN_SECONDS = 90


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, site, out, **kwargs):
        self.site, self.out = site, out
        super().__init__(*args, directory=site, **kwargs)

    def translate_path(self, path):
        path = path.split('?', 1)[0].split('#', 1)[0]
        if path.startswith('/run/'):
            name = os.path.basename(path)
            return os.path.join(self.out, name)
        return super().translate_path(path)

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, *args):
        pass


class DevTools:
    """A WebSocket client of just the kind the DevTools protocol needs: text frames, masked."""

    def __init__(self, url):
        m = re.match(r'ws://([^/:]+):(\d+)(/.*)', url)
        self.sock = socket.create_connection((m.group(1), int(m.group(2))), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f'GET {m.group(3)} HTTP/1.1\r\nHost: {m.group(1)}:{m.group(2)}\r\n'
                           f'Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n'
                           'Sec-WebSocket-Version: 13\r\n\r\n').encode())
        reply = b''
        while b'\r\n\r\n' not in reply:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError('DevTools closed the connection')
            reply += chunk
        if b' 101 ' not in reply.split(b'\r\n', 1)[0]:
            raise RuntimeError('DevTools refused the WebSocket')
        self.buffer = reply.split(b'\r\n\r\n', 1)[1]
        self.next_id = 0

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise RuntimeError('DevTools closed the connection')
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack('>H', len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack('>Q', len(payload))
        mask = os.urandom(4)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def _receive(self):
        message = b''
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack('>H', self._read(2))[0]
            elif length == 127:
                length = struct.unpack('>Q', self._read(8))[0]
            data = self._read(length)
            if first & 0x0F == 0x8:
                raise RuntimeError('DevTools closed the connection')
            if first & 0x0F in (0x9, 0xA):
                continue
            message += data
            if first & 0x80:
                return json.loads(message)

    def call(self, method, **params):
        self.next_id += 1
        self._send(json.dumps({'id': self.next_id, 'method': method, 'params': params}))
        while True:
            reply = self._receive()
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise RuntimeError(f'{method}: {reply["error"]}')
                return reply.get('result', {})

    def evaluate(self, expression):
        result = self.call('Runtime.evaluate', expression=expression, returnByValue=True, awaitPromise=True)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression[:60]}: {result["exceptionDetails"]}')
        return result['result'].get('value')


def find_chromium():
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        if shutil.which(name):
            return shutil.which(name)
    return None


def start_chromium(binary, profile, js_flags=None):
    extra = [f'--js-flags={js_flags}'] if js_flags else []
    process = subprocess.Popen(
        [binary, *extra, '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
         '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
         '--disable-backgrounding-occluded-windows', '--window-size=1024,768',
         '--remote-debugging-port=0', '--remote-debugging-address=127.0.0.1',
         f'--user-data-dir={profile}', 'about:blank'],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 30
    for line in process.stderr:
        m = re.search(r'DevTools listening on ws://127\.0\.0\.1:(\d+)/', line)
        if m:
            # The rest of its standard error is of no use here, but must not fill the pipe.
            threading.Thread(target=lambda: [None for _ in process.stderr], daemon=True).start()
            return process, int(m.group(1))
        if time.time() > deadline:
            break
    process.kill()
    raise RuntimeError('Chromium did not open its DevTools port')


def page_socket(port):
    deadline = time.time() + 30
    while time.time() < deadline:
        with urllib.request.urlopen(f'http://127.0.0.1:{port}/json/list') as reply:
            for target in json.load(reply):
                if target.get('type') == 'page':
                    return DevTools(target['webSocketDebuggerUrl'])
        time.sleep(0.1)
    raise RuntimeError('Chromium shows no page')


STATE = 'JSON.stringify({started: skelvane.started, done: skelvane.done, frames: skelvane.frames})'


def wait_for(tools, test, what, seconds=RUN_SECONDS):
    deadline = time.time() + seconds
    while time.time() < deadline:
        state = json.loads(tools.evaluate(f'typeof skelvane === "undefined" ? "{{}}" : {STATE}') or '{}')
        if state and test(state):
            return state
        time.sleep(0.05)
    raise RuntimeError(f'the page did not {what} within {seconds} s')


def settle(tools):
    """Waits until the program has taken every input and a few refreshes have passed since:
    it is then back in a wait, with what that input did on the screen."""
    quiet = 0
    deadline = time.time() + RUN_SECONDS
    while quiet < 3:
        if time.time() > deadline:
            raise RuntimeError('the program did not take its input')
        busy = tools.evaluate('skelvane.pendingInput()')
        start = json.loads(tools.evaluate(STATE))['frames']
        wait_for(tools, lambda s: s['frames'] > start or s['done'], 'show a frame')
        quiet = 0 if busy else quiet + 1


def canvas_point(tools, x, y):
    box = json.loads(tools.evaluate(
        'JSON.stringify((() => { const b = document.getElementById("screen").getBoundingClientRect();'
        ' const c = document.getElementById("screen"); return [b.left, b.top, b.width / c.width, b.height / c.height]; })())'))
    return box[0] + (x + 0.5) * box[2], box[1] + (y + 0.5) * box[3]


def dispatch(tools, line):
    words = line.split()
    if not words or words[0].startswith('#'):
        return
    if words[0] == 'key':
        code = words[1]
        key_names = {'Enter': 'Enter', 'Escape': 'Escape', 'Tab': 'Tab', 'ArrowDown': 'ArrowDown',
                     'ArrowUp': 'ArrowUp', 'ArrowLeft': 'ArrowLeft', 'ArrowRight': 'ArrowRight',
                     'AltLeft': 'Alt'}
        key = key_names.get(code, code)
        text = {'Enter': '\r', 'Tab': '\t'}.get(code, '')
        tools.call('Input.dispatchKeyEvent', type='keyDown' if text else 'rawKeyDown', code=code, key=key,
                   text=text, unmodifiedText=text)
        tools.call('Input.dispatchKeyEvent', type='keyUp', code=code, key=key)
    elif words[0] == 'click':
        x, y = canvas_point(tools, int(words[1]), int(words[2]))
        tools.call('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
        tools.call('Input.dispatchMouseEvent', type='mousePressed', x=x, y=y, button='left', clickCount=1)
        tools.call('Input.dispatchMouseEvent', type='mouseReleased', x=x, y=y, button='left', clickCount=1)
    elif words[0] == 'wheel':
        x, y = canvas_point(tools, int(words[1]), int(words[2]))
        tools.call('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
        for _ in range(int(words[3])):
            tools.call('Input.dispatchMouseEvent', type='mouseWheel', x=x, y=y, deltaX=0, deltaY=100)
    elif words[0] == 'shot':
        settle(tools)
        if not tools.evaluate(f'skelvane.shot({json.dumps(words[1])})'):
            raise RuntimeError(f'the page could not save {words[1]}')
    elif words[0] == 'close':
        settle(tools)
        tools.evaluate('skelvane.close()')
    elif words[0] == 'until-frames':
        count = int(words[1])
        wait_for(tools, lambda s: s.get('frames', 0) >= count or s.get('done'), f'show {count} frames')
    else:
        raise RuntimeError(f'unknown line in the key file: {line}')


def collect(tools, out):
    names = json.loads(tools.evaluate(
        'JSON.stringify(Module.FS.readdir("/").filter(n => n.endsWith(".png")))'))
    for name in names:
        encoded = tools.evaluate(
            f'(() => {{ const b = Module.FS.readFile("/{name}"); let s = "";'
            ' for (let i = 0; i < b.length; i += 32768) s += String.fromCharCode.apply(null, b.subarray(i, i + 32768));'
            ' return btoa(s); })()')
        with open(os.path.join(out, name), 'wb') as f:
            f.write(base64.b64decode(encoded))
    result = json.loads(tools.evaluate(
        'JSON.stringify({code: skelvane.exitCode, stderr: skelvane.stderr, frames: skelvane.frameMs, ms: skelvane.runMs})'))
    with open(os.path.join(out, 'stderr.txt'), 'w') as f:
        f.write(''.join(line + '\n' for line in result['stderr']))
    with open(os.path.join(out, 'status.txt'), 'w') as f:
        f.write(f'{result["code"]}\n')
    metrics = {m['name']: m['value'] for m in tools.call('Performance.getMetrics')['metrics']}
    with open(os.path.join(out, 'thread-ms.txt'), 'w') as f:
        f.write(f'{metrics["ThreadTime"] * 1000:.3f}\n')
    with open(os.path.join(out, 'run-ms.txt'), 'w') as f:
        f.write(f'{result["ms"]:.3f}\n')
    with open(os.path.join(out, 'frames.txt'), 'w') as f:
        f.write(''.join(f'{ms:.3f}\n' for ms in result['frames']))


def main():
    args = sys.argv[1:]
    keys = None
    if '--keys' in args:
        i = args.index('--keys')
        keys = args[i + 1]
        del args[i:i + 2]
    js_flags = None
    if '--js-flags' in args:
        i = args.index('--js-flags')
        js_flags = args[i + 1]
        del args[i:i + 2]
    if len(args) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    site, out, query = (os.path.abspath(args[0]), os.path.abspath(args[1]), args[2])
    binary = find_chromium()
    if not binary:
        print('web_page.py: Chromium is not installed', file=sys.stderr)
        return 77

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, site=site, out=out))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix='skelvane-chromium.')
    process = None
    try:
        process, port = start_chromium(binary, profile, js_flags)
        tools = page_socket(port)
        tools.call('Page.enable')
        tools.call('Performance.enable', timeDomain='threadTicks')
        tools.call('Page.navigate', url=f'http://127.0.0.1:{server.server_address[1]}/index.html?{query}')
        wait_for(tools, lambda s: s.get('started') or s.get('done'), 'start the program')
        if keys:
            with open(keys) as f:
                for line in f:
                    dispatch(tools, line.strip())
        wait_for(tools, lambda s: s.get('done'), 'end the program')
        collect(tools, out)
        return 0
    except (RuntimeError, OSError) as error:
        print(f'web_page.py: {error}', file=sys.stderr)
        return 1
    finally:
        if process:
            process.kill()
            process.wait()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
