-- W1 in LuaJIT (`luajit -joff` for its interpreter, `luajit` with its
-- compiler).  Usage: luajit w1_luajit.lua a|b N
-- Idiomatic: local s and a numeric for, bit.bxor and bit.rshift for the bit
-- operations. Numbers are doubles: for N below 2^24 every term is below
-- 2^26, so s stays below 2^50 and exact; the checksum printed is s mod 2^32,
-- the 32-bit wrapping result.
local variant, N = arg[1], tonumber(arg[2])
assert((variant == "a" or variant == "b") and N and N < 2^24, "usage: w1_luajit.lua a|b N (N < 2^24)")

local bxor, rshift = bit.bxor, bit.rshift
local run
if variant == "a" then
  run = function(n)
    local s = 0
    for i = 0, n - 1 do s = s + bxor(i * 3, rshift(i, 2)) end
    return s
  end
else
  run = function(n)
    local s = 0
    for i = 0, n - 1 do
      s = s + bxor(i * 3, rshift(i, 2))
      if i % 3 == 0 then s = s - i end
    end
    return s
  end
end

local c0 = os.clock()
local r = run(N)
local c1 = os.clock()
print(string.format("cpu_s=%.6f n=%d checksum=%.0f", c1 - c0, N, r % 4294967296))
