-- wrk: the leaderboard page's top-ten request.
wrk.method = "POST"
wrk.body = "count=10"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
