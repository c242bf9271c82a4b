-- W1 in Lua 5.4.  Usage: lua5.4 w1.lua local|global a|b N
-- local:  idiomatic, local s and a numeric for (best case for Lua);
-- global: s, i, n globals and a while loop (the shape of the bytecode game).
-- Lua integers are 64-bit: the checksum printed is s & 0xFFFFFFFF, which is
-- the 32-bit wrapping result. i >> 2 is a logical shift; i stays below 2^31
-- so it equals the arithmetic one.
local style, variant, N = arg[1], arg[2], math.tointeger(tonumber(arg[3]))
assert((style == "local" or style == "global") and (variant == "a" or variant == "b") and N,
       "usage: w1.lua local|global a|b N")

local run
if style == "local" and variant == "a" then
  run = function(n)
    local s = 0
    for i = 0, n - 1 do s = s + ((i * 3) ~ (i >> 2)) end
    return s
  end
elseif style == "local" then
  run = function(n)
    local s = 0
    for i = 0, n - 1 do
      s = s + ((i * 3) ~ (i >> 2))
      if i % 3 == 0 then s = s - i end
    end
    return s
  end
elseif variant == "a" then
  run = function(nn)
    n = nn; s = 0; i = 0
    while i < n do
      s = s + ((i * 3) ~ (i >> 2))
      i = i + 1
    end
    return s
  end
else
  run = function(nn)
    n = nn; s = 0; i = 0
    while i < n do
      s = s + ((i * 3) ~ (i >> 2))
      if i % 3 == 0 then s = s - i end
      i = i + 1
    end
    return s
  end
end

local c0 = os.clock()
local r = run(N)
local c1 = os.clock()
print(string.format("cpu_s=%.6f n=%d checksum=%d", c1 - c0, N, r & 0xFFFFFFFF))
