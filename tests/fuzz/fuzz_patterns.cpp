// The sandbox's own pattern functions (string.find, match, gmatch, gsub)
// against the Lua library's on the same subject, pattern, replacement and
// start: every call that the sandbox finishes within its budgets gives the
// very same results, and an error where the library gives one.
//   input: subject NUL pattern NUL replacement NUL, then the operation and
//   the start position (two bytes).
#include <lua.hpp>
#include <string>

#include "fuzz_support.h"
#include "overlay/sandbox.h"
#include "settings/settings.h"

namespace {

// Runs in both: the operation's results, serialised, as a short digest.
constexpr const char* kCompute = R"(
local function ser(...)
  local out = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    out[#out + 1] = type(v) .. ':' .. tostring(v)
  end
  return table.concat(out, '|')
end
local function run(s, p, r)
  if op == 0 then return ser(string.find(s, p, init))
  elseif op == 1 then return ser(string.find(s, p, init, true))
  elseif op == 2 then return ser(string.match(s, p, init))
  elseif op == 3 then
    local t = {}
    for a, b in string.gmatch(s, p) do
      t[#t + 1] = ser(a, b)
      if #t > 64 then break end
    end
    return table.concat(t, ';')
  elseif op == 4 then return ser(string.gsub(s, p, r))
  elseif op == 5 then return ser(string.gsub(s, p, r, init))
  elseif op == 6 then return ser(string.gsub(s, p, {a = 'A', b = false, [''] = 'E'}))
  else return ser(string.gsub(s, p, function(x, y) if #x % 2 == 0 then return x .. (y or '') end end)) end
end
function compute(data)
  local s, p, r = data:sub(1, ls), data:sub(ls + 1, ls + lp), data:sub(ls + lp + 1)
  local ok, res = pcall(run, s, p, r)
  local out = ok and ('ok ' .. res) or 'error'
  local h = 2166136261
  for i = 1, #out do h = ((h ~ out:byte(i)) * 16777619) & 0xffffffff end
  return #out .. ':' .. h
end
)";

std::string header(size_t ls, size_t lp, int op, int init) {
    return "ls, lp, op, init = " + std::to_string(ls) + ", " + std::to_string(lp) + ", " +
           std::to_string(op) + ", " + std::to_string(init) + "\n";
}

// The library's answer, in a plain Lua state with the standard libraries.
std::string stock(const std::string& code, const std::string& data) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    std::string digest = "load failed";
    if (luaL_loadbufferx(L, code.data(), code.size(), "=stock", "t") == LUA_OK &&
        lua_pcall(L, 0, 0, 0) == LUA_OK) {
        lua_getglobal(L, "compute");
        lua_pushlstring(L, data.data(), data.size());
        if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING) digest = lua_tostring(L, -1);
    }
    lua_close(L);
    return digest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Reader in{data, size};
    const std::string s = in.piece('\0'), p = in.piece('\0'), r = in.piece('\0');
    const int op = in.byte() % 8;
    const int init = static_cast<int8_t>(in.byte()) % 12;
    const std::string code = header(s.size(), p.size(), op, init) + kCompute;
    const std::string bytes = s + p + r;

    fz::Session session("\r");
    sandbox_limits = SANDBOX_DEFAULT_LIMITS;
    sandbox_limits.memory_bytes = size_t{8} << 20;
    sandbox_limits.instructions = 2'000'000;
    const std::string entry =
        "\nfunction main(data) zidez.set('editor_command', compute(data)) return 1 end\n";
    const SandboxResult result = sandbox_run(code + entry, bytes, "PATTERNS.OVR", "PATTERNS");
    if (!result.ok) {
        // Only a spent budget may stop it; the library would run as long.
        fz::require(result.error.find("budget exceeded") != std::string::npos ||
                    result.error.find("not enough memory") != std::string::npos);
        return 0;
    }
    fz::require(settings.editor_command == stock(code, bytes));
    return 0;
}
