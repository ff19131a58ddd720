-- wrk: score uploads from logged-in players. The players and their access tokens come from
-- the file named by $FLAREWISP_BENCH_LOGINS, one "userID accessToken" pair a line.
local logins = {}
local path = os.getenv("FLAREWISP_BENCH_LOGINS")
for line in io.lines(path) do
  local id, token = line:match("^(%S+)%s+(%S+)$")
  if id then logins[#logins + 1] = { id = id, token = token } end
end
assert(#logins > 0, "no logins in " .. tostring(path))

local counter = 0

function setup(thread)
  counter = counter + 1
  thread:set("seed", counter)
end

function init(args)
  math.randomseed(seed * 7919)
end

request = function()
  local who = logins[math.random(#logins)]
  -- Scores in the general number format the game sends, both decimal separators.
  local score = string.format("%d.%d", math.random(0, 2000000), math.random(0, 999))
  if math.random(2) == 1 then score = score:gsub("%.", ",") end
  local body = "userID=" .. who.id .. "&userName=Bench+" .. who.id .. "&bestScore=" .. score ..
    "&gamesPlayed=" .. math.random(1, 500) .. "&accessToken=" .. who.token
  return wrk.format("POST", nil, { ["Content-Type"] = "application/x-www-form-urlencoded" }, body)
end
