#!/usr/bin/env python3
"""Verified inserts: each player uploads the record of a run (field `run`, base64url) with the
best score it reached, raising the player's best from nothing, so the service re-simulates every
one. Prints "inserts/s seconds accepted refused" for the whole batch.

    verified-inserts.py BASE_URL CONCURRENCY SCORES RECORD...

SCORES has a line "RECORD SCORE" for each record (the best the simulator printed).
"""
import base64, concurrent.futures, http.client, json, sys, time, urllib.parse


def main():
    base, concurrency, score_file, records = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    host, port = base.split("//")[1].split(":")
    scores = {}
    with open(score_file) as f:
        for line in f:
            name, score = line.split()
            scores[name] = score
    conn = http.client.HTTPConnection(host, int(port))
    logins = []
    for i, _ in enumerate(records):
        conn.request("POST", "/graph/sandbox/login", urllib.parse.urlencode({"name": f"verified-{i}"}),
                     {"Content-Type": "application/x-www-form-urlencoded"})
        reply = json.loads(conn.getresponse().read())
        logins.append((reply["userID"], reply["accessToken"]))
    bodies = []
    for (user, token), path in zip(logins, records):
        with open(path, "rb") as f:
            run = base64.urlsafe_b64encode(f.read()).rstrip(b"=").decode()
        bodies.append(urllib.parse.urlencode({"userID": user, "userName": "Verified " + user,
                                              "bestScore": scores[path], "gamesPlayed": 1,
                                              "accessToken": token, "run": run}))

    def upload(body):
        c = http.client.HTTPConnection(host, int(port), timeout=60)
        c.request("POST", "/flare_wisp/api/insert.php", body, {"Content-Type": "application/x-www-form-urlencoded"})
        reply = c.getresponse()
        reply.read()
        return reply.status

    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(concurrency) as pool:
        statuses = list(pool.map(upload, bodies))
    seconds = time.monotonic() - started
    accepted = sum(1 for s in statuses if s == 200)
    print(f"{accepted / seconds:.1f} {seconds:.2f} {accepted} {len(statuses) - accepted}")


if __name__ == "__main__":
    main()
