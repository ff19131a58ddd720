-- wrk: the page's top-ten request from players who each ask every 10 ms on their own
-- kept-alive connection, so latency is measured below saturation.
wrk.method = "POST"
wrk.body = "count=10"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"

function delay()
  return 10
end
