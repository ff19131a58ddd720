#!/usr/bin/env python3
"""How stale the servers' top ten gets, for pg-scale.sh.

One probe player raises its best score every --interval seconds through the servers in turn
(above anything the load sends, so it always leads); --readers threads read the top ten from
every server as fast as they can. For each acknowledged probe insert and each server, the
staleness is how long after the acknowledgement that server still answered with an older leader
(0 when its first reply sent after the acknowledgement was already fresh). Prints one line of
figures and writes the probe's acknowledged record to --acks (the lost-write check reads it).
"""
import argparse
import bisect
import http.client
import json
import threading
import time
import urllib.parse

FORM = {"Content-Type": "application/x-www-form-urlencoded"}


class Client:
    """Kept-alive connections to each server, opened again after an error."""

    def __init__(self):
        self.connections = {}

    def post(self, port, path, fields):
        try:
            conn = self.connections.get(port)
            if conn is None:
                conn = self.connections[port] = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            conn.request("POST", path, urllib.parse.urlencode(fields), FORM)
            reply = conn.getresponse()
            return reply.status, reply.read()
        except (OSError, http.client.HTTPException):
            conn = self.connections.pop(port, None)
            if conn:
                conn.close()
            return 0, b""


def percentile(values, fraction):
    if not values:
        return 0.0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--servers", required=True, help="ports, comma-separated")
    parser.add_argument("--duration", type=float, required=True)
    parser.add_argument("--readers", type=int, default=30)
    parser.add_argument("--interval", type=float, default=0.05)
    parser.add_argument("--acks", required=True)
    parser.add_argument("--name", default="probe")
    args = parser.parse_args()
    ports = [int(p) for p in args.servers.split(",")]

    login_client = Client()
    status, body = login_client.post(ports[0], "/graph/sandbox/login", {"name": args.name})
    assert status == 200, f"probe login failed: {status}"
    login = json.loads(body)
    start = time.monotonic()
    end = start + args.duration
    writes = []  # (acknowledged at, score, port)
    observations = []  # (sent at, received at, port, leading score)
    errors = {"insert": 0, "read": 0}
    acked = {"best": 0, "games": 0}

    def writer():
        client = Client()
        score = 3_000_000 + int(time.time()) % 1_000_000 * 100
        turn = 0
        while time.monotonic() < end:
            score += 1
            turn += 1
            port = ports[turn % len(ports)]
            status, body = client.post(port, "/flare_wisp/api/insert.php", {
                "userID": login["userID"], "userName": args.name, "bestScore": str(score),
                "gamesPlayed": str(turn), "accessToken": login["accessToken"]})
            if status == 200:
                writes.append((time.monotonic(), score, port))
                record = json.loads(body)["data"]
                acked["best"] = max(acked["best"], record["bestScore"])
                acked["games"] = max(acked["games"], record["gamesPlayed"])
            else:
                errors["insert"] += 1
            time.sleep(args.interval)

    def reader(index):
        client = Client()
        turn = index
        while time.monotonic() < end:
            turn += 1
            port = ports[turn % len(ports)]
            sent = time.monotonic()
            status, body = client.post(port, "/flare_wisp/api/leaderboards.php", {"count": "10"})
            received = time.monotonic()
            if status != 200:
                errors["read"] += 1
                time.sleep(0.01)
                continue
            board = json.loads(body)["data"]
            observations.append((sent, received, port, board[0]["bestScore"] if board else -1))

    threads = [threading.Thread(target=writer)] + [threading.Thread(target=reader, args=(i,)) for i in range(args.readers)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    # Per server, its replies in the order they were sent.
    by_port = {port: sorted(o for o in observations if o[2] == port) for port in ports}
    sent_at = {port: [o[0] for o in by_port[port]] for port in ports}
    staleness = []
    for acked_at, score, origin in writes:
        for port in ports:
            replies = by_port[port]
            i = bisect.bisect_left(sent_at[port], acked_at)
            worst = 0.0
            while i < len(replies) and replies[i][3] < score:
                worst = replies[i][1] - acked_at
                i += 1
            if i < len(replies):
                staleness.append(worst)
    # Replies sent more than 100 ms after an acknowledged insert that still show an older leader.
    ack_times = [w[0] for w in writes]
    stale = 0
    for sent, _, _, top in observations:
        i = bisect.bisect_right(ack_times, sent - 0.1) - 1
        if i >= 0 and top < writes[i][1]:
            stale += 1
    with open(args.acks, "w") as out:
        out.write(f"{login['userID']} {acked['best']} {acked['games']}\n")
    ms = [s * 1000 for s in staleness]
    print(f"reads {len(observations)} ({len(observations) / args.duration:.0f}/s), probe inserts {len(writes)}, "
          f"staleness p50 {percentile(ms, 0.5):.1f} ms p99 {percentile(ms, 0.99):.1f} ms max {max(ms, default=0):.1f} ms, "
          f"stale replies >100 ms after an ack {stale}, errors insert {errors['insert']} read {errors['read']}")


if __name__ == "__main__":
    main()
