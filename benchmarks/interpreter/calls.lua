-- The reference of the call benchmarks (benchmarks/interpreter/calls_bench.cpp): the same shapes
-- in Lua 5.4, each timed inside the script around its loop alone and checked. Prints one line per
-- shape, "<name> <seconds>": call (acc = f(acc)), branchcall (acc = g(acc), g with a branch),
-- dotcall (acc = obj:f(acc), a method of an object held in a variable), hostcall (a tiny function
-- called through the host's protected call, as a host runs a routine), intloop, intbody (the
-- short body: k + 1 compared with 6, k reset or incremented, summed) and mixed.
local function step(a) return a + 1 end

local n = 1000000
local t0 = os.clock()
local acc = 0
for i = 1, n do acc = step(acc) end
local t1 = os.clock()
assert(acc == n, "call loop: " .. acc)
print(string.format("call %.4f", t1 - t0))

local function branch_step(a)
  if a >= 0 then return a + 1 end
  return a - 1
end

t0 = os.clock()
acc = 0
for i = 1, n do acc = branch_step(acc) end
t1 = os.clock()
assert(acc == n, "branch call loop: " .. acc)
print(string.format("branchcall %.4f", t1 - t0))

local object = {}
function object:step(a) return a + 1 end

t0 = os.clock()
acc = 0
for i = 1, n do acc = object:step(acc) end
t1 = os.clock()
assert(acc == n, "dot call loop: " .. acc)
print(string.format("dotcall %.4f", t1 - t0))

local pcall = pcall
t0 = os.clock()
local sum = 0
for i = 1, n do
  local ok, r = pcall(step, i)
  sum = sum + r
end
t1 = os.clock()
assert(sum == n * (n + 1) // 2 + n, "host call: " .. sum)
print(string.format("hostcall %.4f", t1 - t0))

local m = 10000000
t0 = os.clock()
local s, k = 0, 0
for i = 1, m do
  k = k + 1
  if k > 6 then k = 0 end
  s = s + k
end
t1 = os.clock()
local expected = 0
for i = 1, m do expected = expected + i % 7 end
assert(s == expected, "int loop: " .. s)
print(string.format("intloop %.4f", t1 - t0))

t0 = os.clock()
s, k = 0, 0
for i = 1, m do
  if k + 1 > 6 then k = 0 else k = k + 1 end
  s = s + k
end
t1 = os.clock()
assert(s == expected, "int body: " .. s)
print(string.format("intbody %.4f", t1 - t0))

t0 = os.clock()
acc = 0
local x = ""
local items = {}
for i = 1, 100 do items[i] = 0 end
for i = 1, n do
  acc = step(acc)
  x = x .. "x"
  if #x == 100 then x = "" end
  items[i % 100 + 1] = acc
end
t1 = os.clock()
assert(acc == n and #x == n % 100 and items[n % 100 + 1] == n, "mixed loop")
print(string.format("mixed %.4f", t1 - t0))
