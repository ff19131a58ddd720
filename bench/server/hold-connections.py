#!/usr/bin/env python3
"""Holds many connections to a loopback flarewisp-server while a benchmark runs.

  hold-connections.py --port P [--idle N] [--trickle M] [--seconds S]

--idle N     opens N keep-alive connections, sends one top-ten request on each, reads the
             reply and then leaves the connection open and silent.
--trickle M  opens M connections that send a request head one byte every 2 s (slow loris)
             and reports how long the server let each one stay.
Prints a summary line when S seconds have passed. Loopback only.
"""
import argparse
import resource
import selectors
import socket
import sys
import time

REQUEST = (b"POST /flare_wisp/api/leaderboards.php HTTP/1.1\r\nHost: bench\r\n"
           b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 8\r\n\r\ncount=10")
TRICKLE = b"POST /flare_wisp/api/leaderboards.php HTTP/1.1\r\nHost: bench\r\nX-Slow: " + b"x" * 4096


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--idle", type=int, default=0)
    parser.add_argument("--trickle", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()

    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = args.idle + args.trickle + 256
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(want, hard), hard))

    selector = selectors.DefaultSelector()
    idle_ok = 0
    idle_closed = 0
    pending = {}
    start = time.monotonic()
    for _ in range(args.idle):
        s = socket.create_connection(("127.0.0.1", args.port))
        s.setblocking(False)
        s.sendall(REQUEST)
        pending[s] = b""
        selector.register(s, selectors.EVENT_READ, "idle")
    tricklers = {}
    for _ in range(args.trickle):
        s = socket.create_connection(("127.0.0.1", args.port))
        s.setblocking(False)
        tricklers[s] = [time.monotonic(), 0, None]  # opened, bytes sent, dropped after (s)
        selector.register(s, selectors.EVENT_READ, "trickle")
    print(f"hold-connections: {args.idle} idle and {args.trickle} trickling connections open "
          f"after {time.monotonic() - start:.1f} s", flush=True)

    next_trickle = time.monotonic()
    deadline = time.monotonic() + args.seconds
    while time.monotonic() < deadline:
        now = time.monotonic()
        if now >= next_trickle:
            for s, state in tricklers.items():
                if state[2] is None and state[1] < len(TRICKLE):
                    try:
                        s.send(TRICKLE[state[1]:state[1] + 1])
                        state[1] += 1
                    except OSError:
                        state[2] = now - state[0]
            next_trickle = now + 2.0
        for key, _ in selector.select(timeout=0.2):
            s = key.fileobj
            try:
                data = s.recv(65536)
            except OSError:
                data = b""
            if key.data == "idle":
                if not data:
                    idle_closed += 1
                    selector.unregister(s)
                    s.close()
                    continue
                pending[s] += data
                if b"\r\n\r\n" in pending[s] and pending[s].startswith(b"HTTP/1.1 200"):
                    head, _, body = pending[s].partition(b"\r\n\r\n")
                    length = int([l for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:")][0].split(b":")[1])
                    if len(body) >= length and pending[s] != b"done":
                        idle_ok += 1
                        pending[s] = b"done"
            else:
                if not data and tricklers[s][2] is None:
                    tricklers[s][2] = time.monotonic() - tricklers[s][0]
                    selector.unregister(s)
    held = sorted(state[2] for state in tricklers.values() if state[2] is not None)
    still = sum(1 for state in tricklers.values() if state[2] is None)
    summary = f"hold-connections: idle answered {idle_ok}/{args.idle}, closed by the server {idle_closed}"
    if args.trickle:
        longest = f"{held[-1]:.1f}" if held else "-"
        summary += (f"; tricklers dropped {len(held)}/{args.trickle}, longest held {longest} s, "
                    f"still open {still}")
    print(summary, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
