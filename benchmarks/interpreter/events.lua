-- The reference of the event benchmark (benchmarks/interpreter/events_bench.cpp) in Lua 5.4: an
-- event fired at an object as a window layer fires one for a message, the handler found in the
-- object's table of events by the event's id and called with the message's parameters taken apart
-- (flags, x, y); it counts its run and gives back x. Timed inside the script around the loop alone
-- and checked; prints "event <seconds>". The trigger shape fires the same handler by the event's
-- name as a script's TriggerEvent(object, "MouseMove", flags, lparam) does: the name lower-cased,
-- the handler found in the object's table of names; prints "trigger <seconds>".
local MOUSEMOVE = 0x200
local runs = 0
local window = {events = {}}
local function mousemove(self, flags, x, y)
  runs = runs + 1
  return x
end
window.events[MOUSEMOVE] = mousemove
window.by_name = {activate = false, clicked = false, close = false, key = false, mousedown = false,
                  mousemove = mousemove, mouseup = false, open = false}

local function fire(object, id, wparam, lparam)
  local handler = object.events[id]
  if not handler then return nil end
  return handler(object, wparam, lparam & 0xFFFF, (lparam >> 16) & 0xFFFF)
end

local n = 100000
local t0 = os.clock()
local last
for i = 1, n do last = fire(window, MOUSEMOVE, 1, (7 << 16) | (i & 0x3FF)) end
local t1 = os.clock()
assert(runs == n and last == n & 0x3FF, "event: " .. runs)
print(string.format("event %.4f", t1 - t0))

local function trigger(object, name, wparam, lparam)
  local handler = object.by_name[string.lower(name)]
  if not handler then return -1 end
  handler(object, wparam, lparam & 0xFFFF, (lparam >> 16) & 0xFFFF)
  return 1
end

runs = 0
t0 = os.clock()
local answered = 0
for i = 1, n do answered = answered + trigger(window, "MouseMove", 1, (7 << 16) | (i & 0x3FF)) end
t1 = os.clock()
assert(runs == n and answered == n, "trigger: " .. runs)
print(string.format("trigger %.4f", t1 - t0))
