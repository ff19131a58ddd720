-- wrk: players finishing games and uploading, for the shared-database run (pg-scale.sh).
-- Logins come from $FLAREWISP_BENCH_LOGINS ("userID accessToken" a line). Every upload counts
-- one more game (games played is the wall clock in milliseconds since $FLAREWISP_BENCH_EPOCH_MS,
-- so it grows whichever server or thread sends it and every upload is a real write) with a
-- random score. Each thread keeps the highest record acknowledged (200) per player, and done()
-- writes them to $FLAREWISP_BENCH_ACKS as "userID bestScore gamesPlayed" lines, with
-- "# acknowledged N" first, for the check that no acknowledged insert was lost.
local ffi = require("ffi")
ffi.cdef [[
typedef struct { long tv_sec; long tv_nsec; } fw_timespec;
int clock_gettime(int clock, fw_timespec* now);
]]
local now = ffi.new("fw_timespec")
local epoch = tonumber(os.getenv("FLAREWISP_BENCH_EPOCH_MS") or "0")
local function millis()
  ffi.C.clock_gettime(0, now)  -- CLOCK_REALTIME: the same on every wrk process
  return tonumber(now.tv_sec) * 1000 + math.floor(tonumber(now.tv_nsec) / 1000000) - epoch
end

local logins = {}
for line in io.lines(os.getenv("FLAREWISP_BENCH_LOGINS")) do
  local id, token = line:match("^(%S+)%s+(%S+)$")
  if id then logins[#logins + 1] = { id = id, token = token } end
end
assert(#logins > 0, "no logins")

local threads = {}
local counter = 0
function setup(thread)
  counter = counter + 1
  thread:set("seed", counter)
  threads[#threads + 1] = thread
end

best = {}
games = {}
acknowledged = 0

function init(args)
  math.randomseed(seed * 7919 + millis())
end

request = function()
  local who = logins[math.random(#logins)]
  local body = "userID=" .. who.id .. "&userName=Bench+" .. who.id .. "&bestScore=" .. math.random(0, 2000000) ..
    "&gamesPlayed=" .. millis() .. "&accessToken=" .. who.token
  return wrk.format("POST", nil, { ["Content-Type"] = "application/x-www-form-urlencoded" }, body)
end

response = function(status, headers, body)
  if status ~= 200 then return end
  acknowledged = acknowledged + 1
  local id = body:match('"userID":"([^"]+)"')
  local score = tonumber(body:match('"bestScore":(%d+)'))
  local played = tonumber(body:match('"gamesPlayed":(%d+)'))
  if not id then return end
  if (best[id] or -1) < score then best[id] = score end
  if (games[id] or -1) < played then games[id] = played end
end

function done(summary, latency, requests)
  local merged, mergedGames, total = {}, {}, 0
  for _, thread in ipairs(threads) do
    total = total + thread:get("acknowledged")
    for id, score in pairs(thread:get("best")) do
      if (merged[id] or -1) < score then merged[id] = score end
    end
    for id, played in pairs(thread:get("games")) do
      if (mergedGames[id] or -1) < played then mergedGames[id] = played end
    end
  end
  local out = assert(io.open(os.getenv("FLAREWISP_BENCH_ACKS"), "w"))
  out:write("# acknowledged ", total, "\n")
  for id, score in pairs(merged) do out:write(id, " ", score, " ", mergedGames[id], "\n") end
  out:close()
end
