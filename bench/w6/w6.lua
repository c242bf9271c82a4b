-- W6 in Lua 5.4.  Usage: lua5.4 w6.lua resume|wrap|call PROCS FRAMES
-- resume: PROCS coroutines `local x = 0; while true do x = x + 1; yield() end`,
--         each frame resumes every one (resume and yield as locals);
-- wrap:   the same with coroutine.wrap functions;
-- call:   baseline without coroutines, one closure call x = x + 1 each.
-- One untimed resume of every process first. Checksum: the sum of the x.
local mode = arg[1]
local procs, frames = math.tointeger(tonumber(arg[2])), math.tointeger(tonumber(arg[3]))
assert((mode == "resume" or mode == "wrap" or mode == "call") and procs and frames,
       "usage: w6.lua resume|wrap|call PROCS FRAMES")

local resume, yield, create, wrap = coroutine.resume, coroutine.yield, coroutine.create, coroutine.wrap
local xs = {}  -- the final x of each process, read through its last step
local ps = {}
for k = 1, procs do
  if mode == "call" then
    local x = 0
    ps[k] = function() x = x + 1; return x end
  else
    local body = function()
      local x = 0
      while true do
        x = x + 1
        yield(x)
      end
    end
    ps[k] = mode == "wrap" and wrap(body) or create(body)
  end
end

local step
if mode == "resume" then
  step = function(p) local _, x = resume(p); return x end
else
  step = function(p) return p() end
end
for k = 1, procs do step(ps[k]) end  -- warm-up: one untimed resume each

local c0 = os.clock()
if mode == "resume" then
  for _ = 1, frames do
    for k = 1, procs do resume(ps[k]) end
  end
else
  for _ = 1, frames do
    for k = 1, procs do ps[k]() end
  end
end
local c1 = os.clock()

local sum = 0
for k = 1, procs do sum = sum + step(ps[k]) - 1 end  -- the last step adds one more
print(string.format("cpu_s=%.6f procs=%d frames=%d checksum=%d", c1 - c0, procs, frames, sum))
