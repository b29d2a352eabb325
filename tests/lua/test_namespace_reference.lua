-- The README's name-by-name reference of kiv against the registration itself,
-- so that a name added, removed or made writable without the reference fails.
local t = require("testlib")

local readme = assert(t.read_file(os.getenv("KIV_TESTS") .. "/../README.md"), "README.md")
local section = assert(readme:match("\n### The `kiv` namespace, name by name\n(.-)\n## "), "the reference section")

local function set() return {} end
local doc = { functions = set(), variables = set(), writable = set(), classes = {} }

local function class_doc(name)
  doc.classes[name] = doc.classes[name] or { methods = set(), properties = set(), writable = set() }
  return doc.classes[name]
end

local current = nil
for line in section:gmatch("[^\n]+") do
  local heading = line:match("^`kiv%.([%w_]+)%b()`")
  if heading then
    current = class_doc(heading)
  elseif line:match("^`kiv%.keys`") then
    current = nil
  elseif line:match("^%- ") then
    local writable = line:find("read%-write") ~= nil
    if current then
      for span in line:gmatch("`([^`]+)`") do
        local m = span:match("^:([%w_]+)%(")
        local p = span:match("^%.([%w_]+)$")
        if m then current.methods[m] = true end
        if p then
          current.properties[p] = true
          if writable then current.writable[p] = true end
        end
      end
      local backends = line:match("the same three for (.*)")
      if backends then
        for b in backends:gmatch("`([%w_]+)`") do
          current.methods[b .. "_is_available"] = true
          current.methods["speak_" .. b] = true
          current.methods["speak_" .. b .. "_interrupt"] = true
        end
      end
    else
      for span in line:gmatch("`([^`]+)`") do
        local f = span:match("^kiv%.([%w_]+)%(")
        local v = span:match("^kiv%.([%w_]+)$")
        if f then doc.functions[f] = true end
        if v then
          doc.variables[v] = true
          if writable then doc.writable[v] = true end
        end
      end
    end
  end
end

-- The registration: kiv's own fields and variables, and every class's
-- metatable (kept in the registry, named by __type).
local lookup_tables = t.lookup_tables

local function keys_of(tbl)
  local out = set()
  for k in pairs(tbl or {}) do out[k] = true end
  return out
end

local reg = { functions = set(), classes = {} }
for name, v in pairs(kiv) do
  if type(v) == "function" then reg.functions[name] = true end
end
local ns = lookup_tables(debug.getmetatable(kiv))
reg.variables, reg.writable = keys_of(ns.getters), keys_of(ns.setters)
for _, v in pairs(debug.getregistry()) do
  if type(v) == "table" and type(rawget(v, "__type")) == "string" and rawget(v, "__gc") then
    local up = lookup_tables(v)
    reg.classes[rawget(v, "__type")] = {
      methods = keys_of(up.methods), properties = keys_of(up.getters), writable = keys_of(up.setters) }
  end
end

local function same(what, documented, registered)
  local missing, extra = {}, {}
  for k in pairs(registered) do if not documented[k] then missing[#missing + 1] = k end end
  for k in pairs(documented) do if not registered[k] then extra[#extra + 1] = k end end
  table.sort(missing)
  table.sort(extra)
  t.ok(#missing == 0 and #extra == 0, string.format("%s: not in the reference: {%s}; in it but not registered: {%s}",
    what, table.concat(missing, ", "), table.concat(extra, ", ")))
end

t.case("functions and variables of kiv", function()
  same("functions", doc.functions, reg.functions)
  same("variables", doc.variables, reg.variables)
  same("writable variables", doc.writable, reg.writable)
end)

t.case("classes, their methods and properties", function()
  same("classes", keys_of(doc.classes), keys_of(reg.classes))
  for name, r in pairs(reg.classes) do
    local d = doc.classes[name]
    if d then
      same(name .. " methods", d.methods, r.methods)
      same(name .. " properties", d.properties, r.properties)
      same(name .. " writable properties", d.writable, r.writable)
    end
  end
end)

t.done()
