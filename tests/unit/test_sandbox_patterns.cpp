// The sandbox's pattern functions against the Lua library's own, call for
// call: every case runs through both (results and error messages compared),
// and a pattern that would run for hours is stopped by the budget.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "overlay/sandbox.h"
#include "overlay/sandbox_api.h"
#include "support/test_support.h"

namespace {

// Each case is a Lua expression list of a call: function name, then its
// arguments. Both implementations get exactly the same arguments.
constexpr const char* kCases = R"lua(
return {
  {"find", "hello world", "o w"}, {"find", "hello", "l+"}, {"find", "hello", "l*", 1},
  {"find", "hello", "xyz"}, {"find", "a.b", ".", 1, true}, {"find", "abc", "", 10},
  {"find", "abc", "", 4}, {"find", "abc", "b", -1}, {"find", "abc", "b", -10},
  {"find", "hello", "(h)(e)"}, {"find", "hello", "()ll()"}, {"find", "  x", "^%s*"},
  {"find", "x  ", "%s*$"}, {"find", "[a]", "%[(.-)%]"}, {"find", "THE (quick) fox", "%((%a+)%)"},
  {"find", "f(a(b)c)d", "%b()"}, {"find", "THE (quick) fox", "%f[%a]%a+", 5},
  {"find", "hello hello", "(h%a+) %1"}, {"find", "abc", "[a-b]+"}, {"find", "abc", "[^a]+"},
  {"find", "a-b", "[%-]"}, {"find", "]", "[]]"}, {"find", "a\0b", "\0"}, {"find", "a\0b", "%z"},
  {"find", "x", "[x"}, {"find", "x", "%"}, {"find", "x", "(()"}, {"find", "x", "%1"},
  {"find", "x", "x)"}, {"find", "abc", "%f"}, {"find", "abc", "%b"}, {"find", "aXb", "%u"},
  {"find", "a1!", "%W+"}, {"find", "tab\there", "%c"}, {"find", "0x1F", "%x+$"},
  {"find", "a+b", "+", 1, true}, {"find", "aaa", "a?a?a?a"}, {"find", "abc", "$"},
  {"find", "a$c", "$c"}, {"find", "abc", "^abc$"}, {"find", "abc", "^b"},
  {"match", "key = value", "(%w+)%s*=%s*(%w+)"}, {"match", "2024-01-02", "(%d+)-(%d+)-(%d+)"},
  {"match", "abc", "^(a)"}, {"match", "abc", "^(b)"}, {"match", "aaa", "a-b"},
  {"match", "aaab", "a-b"}, {"match", "[[x]]", "%[(%[?)"}, {"match", "hello", ".-(l+)(.*)"},
  {"match", "", "^$"}, {"match", "x", "^$"}, {"match", "", ".*"}, {"match", "hello", "()", 3},
  {"match", "  trim me  ", "^%s*(.-)%s*$"}, {"match", "abcabc", "(a(b)c)%1"},
  {"match", "x", "%d*"}, {"match", "ab", "(a)(b)(c?)"},
  {"gmatch", "one two  three", "%a+"}, {"gmatch", "a,b,,c", "([^,]*)"},
  {"gmatch", "k=v, a=b", "(%w+)=(%w+)"}, {"gmatch", "abc", ""}, {"gmatch", "hello", "()l"},
  {"gmatch", "abc", "^a"}, {"gmatch", "abcabc", "b", 3}, {"gmatch", "abc", "b", 10},
  {"gsub", "hello world", "o", "0"}, {"gsub", "hello", "", "-"},
  {"gsub", "hello world", "(%w+)", "<%1>"}, {"gsub", "abc", "%w", "%0%0"}, {"gsub", "abc", "%w", "%%"},
  {"gsub", "abc", "b", {b = "B"}}, {"gsub", "abc", "%w", "upper_but_b"}, {"gsub", "abc", "%w", "x", 2},
  {"gsub", "abc", "^a", "z"}, {"gsub", "  trim  ", "^%s*(.-)%s*$", "%1"}, {"gsub", "abc", "(b)", "%2"},
  {"gsub", "abc", "b", "%x"}, {"gsub", "abc", "b", {b = true}}, {"gsub", "abc", "b", 5},
  {"gsub", "abc", "b", "%"}, {"gsub", "abc", "()b", "%1"}, {"gsub", "a.b.c", "%.", "/"},
  {"gsub", "abc", "x*", "-"}, {"gsub", "abc", "b", nil},
}
)lua";

// Runs each case through both libraries and compares the outcomes as text. show joins the pcall
// flag with the type and value of each result, so finding "o w" in "hello world" gives "true
// number:5 number:7", and 5 differs from "5". The gmatch loop runs inside the pcall, so errors
// while iterating are compared too. The name upper_but_b stands for a callback whose false for b
// keeps the match, giving AbC. Unpacking with fixed bounds passes nil arguments on. The chunk
// returns the mismatches and the number of cases.
constexpr const char* kCompare = R"lua(
local real, cases = ...
local function upper_but_b(c) if c == "b" then return false end return c:upper() end
local function show(ok, ...)
  local out = {tostring(ok)}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    -- Argument errors name the function as the caller reached it: leave that out.
    v = real.gsub(tostring(v), "bad argument #(%d+) to '[^']*'", "bad argument #%1")
    out[#out + 1] = type(select(i, ...)) .. ":" .. v
  end
  return table.concat(out, " ")
end
local function call(lib, c)
  local args = {table.unpack(c, 2, 5)}
  if args[3] == "upper_but_b" then args[3] = upper_but_b end
  if c[1] == "gmatch" then
    return show(pcall(function()
      local all = {}
      for a, b in lib.gmatch(args[1], args[2], args[3]) do all[#all + 1] = tostring(a) .. "|" .. tostring(b) end
      return table.concat(all, ";")
    end))
  end
  return show(pcall(lib[c[1]], table.unpack(args, 1, 4)))
end
local mismatches = {}
for i, c in ipairs(cases) do
  local theirs, ours = call(real, c), call(string, c)
  if theirs ~= ours then
    mismatches[#mismatches + 1] = string.format("case %d (%s %q %q): library %s, sandbox %s",
      i, c[1], tostring(c[2]), tostring(c[3]), theirs, ours)
  end
end
return table.concat(mismatches, "\n"), #cases
)lua";

TEST(SandboxPatterns, AgreeWithTheLibraryCaseForCase) {
    // The Lua state keeps only a pointer to this context, so it must live until the state is
    // closed at the end of the test.
    sbx::Context c;
    // The limits are set far out of reach, because this test compares results and no case may end
    // at a budget.
    c.limit = size_t{1} << 30;
    c.hooks_left = UINT64_MAX / 2;
    c.time_limit_ns = UINT64_MAX / 2;
    // Taken from the sandbox's own clock, so that elapsed time counts from here and not from that
    // clock's zero.
    c.start_ns = sbx::now_ns();
    // A plain state rather than one made by sandbox_run, since the comparison needs the library's
    // original functions as well.
    lua_State* L = luaL_newstate();
    *static_cast<sbx::Context**>(lua_getextraspace(L)) = &c;
    // Must come before the originals are collected below, as it creates the string table they are
    // taken from.
    luaL_openlibs(L);
    // Keep the library's functions, then put the sandbox's into `string`.
    ASSERT_EQ(luaL_dostring(L,
                            "return {find = string.find, match = string.match, "
                            "gmatch = string.gmatch, gsub = string.gsub}"),
              LUA_OK);
    // The string table goes on top of the stack, where open_patterns puts its functions, and the
    // pop then uncovers the table of originals. That table holds the function values themselves,
    // so replacing the fields of string does not change it.
    lua_getglobal(L, "string");
    sbx::open_patterns(L);
    lua_pop(L, 1);
    ASSERT_EQ(luaL_dostring(L, kCases), LUA_OK) << lua_tostring(L, -1);
    ASSERT_EQ(luaL_loadstring(L, kCompare), LUA_OK) << lua_tostring(L, -1);
    // The stack now holds originals, cases and chunk from the bottom up, but lua_pcall wants the
    // function below its arguments. Moving the chunk to the third place from the top gives chunk,
    // originals, cases, which the chunk receives as real and cases.
    lua_insert(L, -3);  // the chunk below its two arguments
    ASSERT_EQ(lua_pcall(L, 2, 2, 0), LUA_OK) << lua_tostring(L, -1);
    // Guards against a comparison that passes because it had few or no cases to run.
    EXPECT_GT(lua_tointeger(L, -1), 80);
    // Compared as text, so that a failure prints each differing case with both outcomes.
    EXPECT_STREQ(lua_tostring(L, -2), "");
    lua_close(L);
}

// Sets the limits for the runaway patterns and puts them back afterwards. The comparison test
// above does without it, since it fills a context of its own.
class SandboxBudget : public ::testing::Test {
protected:
    // Sets up the headless platform for the length of each test.
    zt::Headless h;
    // Every row ends at the instruction budget; the time budget is generous so
    // that a slow build (sanitizers, a loaded machine) cannot reach it first.
    void SetUp() override { sandbox_limits = {size_t{8} << 20, 5'000'000, 60'000}; }
    // The limits are global and would otherwise stay in force for later tests in the same program.
    void TearDown() override { sandbox_reset(); }
};

// A row of code that must be stopped. The unnamed namespace keeps this type apart from one of the
// same name in another test file.
struct Runaway {
    // Serves as the test's suffix, so only letters, digits and underscores may stand in it.
    const char* name;
    // Run as the chunk itself, without a main around it, because the budget has to end it before a
    // main is looked for.
    const char* code;
    // The whole error text, compared for equality.
    const char* error;
};

// The patterns look short but multiply their work: four a* can share out 3000 letters in more than
// 3 million million ways, and all fail for want of a b. In quadratic_trim each of the 1,000,000
// blanks is a new start that scans on to the x, about 5 * 10^11 steps together. In table_shuffling
// each turn moves some 400,000 elements for a handful of Lua instructions, so counting the
// instructions alone would hardly notice it.
const Runaway kRunaways[] = {
    // Nested repetitions that fail at the end: hours of backtracking in C.
    {"backtracking_find", "string.rep('a', 3000):find(string.rep('a*', 4) .. 'b')",
     "instruction budget exceeded"},
    {"backtracking_gsub", "string.rep('a', 3000):gsub('a-a-a-a-b', '')", "instruction budget exceeded"},
    {"backtracking_gmatch", "for _ in string.rep('a', 3000):gmatch('a*a*a*c') do end",
     "instruction budget exceeded"},
    {"quadratic_trim", "(string.rep(' ', 1000000) .. 'x'):find('%s+$')", "instruction budget exceeded"},
    // Few instructions, each moving a large table in C.
    {"table_shuffling",
     "local t = {} for i = 1, 200000 do t[i] = i end "
     "while true do table.insert(t, 1, 0) table.remove(t, 1) end",
     "instruction budget exceeded"},
};

// Combines the fixture's limits with a table row as the parameter.
class Runaways : public SandboxBudget, public ::testing::WithParamInterface<Runaway> {};

TEST_P(Runaways, AreStopped) {
    // The data is empty, since no row defines a main to receive it.
    const SandboxResult r = sandbox_run(GetParam().code, "", "TEST.OVR", "TEST");
    EXPECT_FALSE(r.ok);
    // A pattern that came to its end would lead to another error, as the chunk has no main, so the
    // exact text shows that the budget stopped it.
    EXPECT_EQ(r.error, GetParam().error);
}

// Names each test after its row, as in Library/Runaways.AreStopped/quadratic_trim.
INSTANTIATE_TEST_SUITE_P(Library, Runaways, ::testing::ValuesIn(kRunaways),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
