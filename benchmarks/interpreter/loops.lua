-- The reference of the p-code loops: the same two loops in Lua 5.4, each timed inside the script
-- around the loop alone and checked. Prints "integer <seconds>" and "string <seconds>".
local t0 = os.clock()
local s = 0
for i = 1, 50000000 do s = s + i % 7 end
local t1 = os.clock()
assert(s == 149999998, "integer loop: " .. s)
print(string.format("integer %.4f", t1 - t0))

t0 = os.clock()
local x = ""
for i = 1, 10000000 do
  x = x .. "x"
  if #x == 100 then x = "" end
end
t1 = os.clock()
assert(#x == 0, "string loop: " .. #x)
print(string.format("string %.4f", t1 - t0))
