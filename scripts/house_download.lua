-- house_download: one GET of the house description over http or https. One
-- deadline and one byte cap hold for the whole exchange (name lookup,
-- connection, TLS handshake, status line, headers, "100 Continue"s, redirects
-- and body), so no server, however slow or endless, can hold the start or
-- flood memory. LuaSocket's client does the HTTP; every call it makes on a
-- connection goes through a guard that spends from the exchange's budget.
local socket = require("socket")
local http = require("socket.http")
local url = require("socket.url")

local M = {}

-- All status and header lines of all legs together, above the document cap.
local header_allowance = 64 * 1024
local max_redirects = 5
-- The codes LuaSocket itself follows for a GET.
local redirect_codes = { [301] = true, [302] = true, [303] = true, [307] = true }

-- ---- the budget of one exchange ---------------------------------------------

local function new_budget(seconds, bytes)
  return { deadline = socket.gettime() + seconds, bytes = bytes, cap = bytes }
end

-- The first limit the exchange ran into: LuaSocket may report it in other
-- words (or fail on the nil it got), so it is what the download reports.
local function exceeded(budget, why)
  budget.failure = budget.failure or why
  return nil, why
end

-- Gives sock the time left as its total time-out; false once there is none.
local function armed(budget, sock)
  local left = budget.deadline - socket.gettime()
  if left <= 0 then return false end
  sock:settimeout(left, "t")
  return true
end

local function too_large(budget)
  return exceeded(budget, "the reply is larger than " .. budget.cap .. " bytes")
end

-- ---- TLS --------------------------------------------------------------------

local function is_ip_literal(host)
  return host:find(":", 1, true) ~= nil or host:match("^%d+%.%d+%.%d+%.%d+$") ~= nil
end

-- True when the server's certificate names host (subjectAltName; a wildcard
-- stands for one leading label). An address is named only by an address
-- entry: a DNS name "*.0.0.1" or "127.0.0.1" is a name, not 127.0.0.1.
local function certificate_names(certificate, host)
  local extensions = certificate and certificate:extensions()
  local alt = extensions and extensions["2.5.29.17"]
  if not alt then return false end
  host = host:lower()
  if is_ip_literal(host) then
    for _, ip in ipairs(alt.iPAddress or {}) do
      if ip:lower() == host then return true end
    end
    return false
  end
  for _, name in ipairs(alt.dNSName or {}) do
    name = name:lower()
    if name == host then return true end
    local suffix = name:match("^%*(%..+%..+)$")
    if suffix and host:match("^[^.]+(%..+)$") == suffix then return true end
  end
  return false
end

-- LuaSec checks the certificate's chain but not whom it names: the name is
-- checked here after the handshake.
local function tls_settings(certificate_authorities)
  local found, ssl = pcall(require, "ssl")
  if not found then return nil, "https needs LuaSec (ssl), which is not installed" end
  return {
    ssl = ssl,
    params = {
      mode = "client",
      protocol = "any",
      options = { "all", "no_sslv2", "no_sslv3", "no_tlsv1" },
      verify = "peer",
      cafile = certificate_authorities,
    },
  }
end

-- ---- the guarded connection -------------------------------------------------

-- The addresses to connect to: an IP literal as it is, a name looked up
-- within the time left.
local function addresses_of(budget, host)
  if is_ip_literal(host) then return { host } end
  local left = budget.deadline - socket.gettime()
  if left <= 0 then return exceeded(budget, "timeout") end
  local addresses, why = kiv.resolve_host(host, left)
  if not addresses then
    if why == "timeout" then return exceeded(budget, why) end
    return nil, "cannot look up " .. host .. ": " .. tostring(why)
  end
  return addresses
end

-- LuaSocket's `create`: a connection whose connect, send and receive spend
-- from budget, and that speaks TLS when tls is given. SNI, the certificate
-- check and the Host header keep the name; only the connection uses the
-- looked-up address.
local function guarded_connections(budget, tls)
  return function()
    local c = {}
    local sock

    -- n bytes from the server, counted; refused beyond what the cap leaves.
    local function take(n)
      if n > budget.bytes then return too_large(budget) end
      if not armed(budget, sock) then return exceeded(budget, "timeout") end
      local data, err, partial = sock:receive(n)
      local got = data or partial or ""
      budget.bytes = budget.bytes - #got
      if err == "timeout" then exceeded(budget, err) end
      return data, err, partial
    end

    -- LuaSocket's "*l" (up to LF, CRs dropped) read a byte at a time, so a
    -- line never holds more than the cap leaves, nor more than the allowance.
    local function line(prefix)
      local parts, n = {}, 0
      while true do
        if n >= header_allowance then
          return exceeded(budget, "a line of the reply is longer than " .. header_allowance .. " bytes")
        end
        local byte, err = take(1)
        if not byte then return nil, err, (prefix or "") .. table.concat(parts) end
        n = n + 1
        if byte == "\n" then break end
        if byte ~= "\r" then parts[#parts + 1] = byte end
      end
      return (prefix or "") .. table.concat(parts)
    end

    function c:settimeout() return 1 end -- the budget sets every time-out

    function c:connect(host, port)
      local addresses, why = addresses_of(budget, host)
      if not addresses then return nil, why end
      for _, address in ipairs(addresses) do
        local tcp = socket.tcp()
        if not armed(budget, tcp) then
          tcp:close()
          return exceeded(budget, "timeout")
        end
        local ok, err = tcp:connect(address, port)
        if ok then
          sock = tcp
          break
        end
        tcp:close()
        why = err
        if err == "timeout" then return exceeded(budget, err) end
      end
      if not sock then return nil, why end
      if not tls then return 1 end
      local wrapped, err = tls.ssl.wrap(sock, tls.params)
      if not wrapped then
        sock:close()
        sock = nil
        return nil, err
      end
      sock = wrapped
      if not is_ip_literal(host) then sock:sni(host) end
      if not armed(budget, sock) then return exceeded(budget, "timeout") end
      local ok
      ok, err = sock:dohandshake()
      if not ok then
        if err == "timeout" or err == "wantread" or err == "wantwrite" then return exceeded(budget, "timeout") end
        return nil, err
      end
      if not certificate_names(sock:getpeercertificate(), host) then
        return nil, "the server's certificate is not for " .. host
      end
      return 1
    end

    function c:send(data, i, j)
      if not sock then return nil, "closed" end
      if not armed(budget, sock) then return exceeded(budget, "timeout") end
      return sock:send(data, i, j)
    end

    function c:receive(pattern, prefix)
      if not sock then return nil, "closed" end
      if pattern == nil or pattern == "*l" then return line(prefix) end
      if type(pattern) ~= "number" or prefix ~= nil then return nil, "unsupported read" end
      return take(pattern)
    end

    function c:close()
      if sock then sock:close() end
      return 1
    end
    function c:getfd() return sock and sock:getfd() or -1 end
    function c:dirty() return sock ~= nil and sock:dirty() end
    return c
  end
end

-- ---- one leg, and the redirects ---------------------------------------------

local function scheme_of(address)
  return ((address:match("^(%a[%w+.-]*):") or ""):lower())
end

-- One GET of address: its body (at most max_body bytes), code and headers.
local function leg(budget, address, tls, max_body)
  local chunks, size = {}, 0
  local request = { url = address, redirect = false, create = guarded_connections(budget, tls) }
  function request.sink(chunk)
    if chunk then
      size = size + #chunk
      if size > max_body then return exceeded(budget, "larger than " .. max_body .. " bytes") end
      chunks[#chunks + 1] = chunk
    end
    return 1
  end
  local done, ok, code, headers = pcall(http.request, request)
  if not done then return nil, budget.failure or tostring(ok) end
  if not ok then return nil, budget.failure or tostring(code) end
  return table.concat(chunks), code, headers or {}
end

-- The body of the GET of address, or nil and why not. limits: seconds (the
-- deadline of the whole exchange), body_bytes (the largest document), and
-- certificate_authorities (the file an https server's chain is checked
-- against). As LuaSocket's own request does, a redirect that is not followed
-- (to another scheme, from https to http, or after max_redirects) gives its
-- own body, and the status is not examined.
function M.fetch(address, limits)
  local budget = new_budget(limits.seconds, limits.body_bytes + header_allowance)
  for redirects = 0, max_redirects do
    local scheme = scheme_of(address)
    if scheme ~= "http" and scheme ~= "https" then return nil, "unsupported address " .. address end
    local tls, why
    if scheme == "https" then
      tls, why = tls_settings(limits.certificate_authorities)
      if not tls then return nil, why end
    end
    local body, code, headers = leg(budget, address, tls, limits.body_bytes)
    if body == nil then return nil, code end
    local location = type(headers.location) == "string" and headers.location:gsub("%s", "") or ""
    if not (redirect_codes[code] and location ~= "" and redirects < max_redirects) then return body end
    local target = url.absolute(address, location)
    local target_scheme = scheme_of(target)
    local downgrade = scheme == "https" and target_scheme ~= "https"
    if not (target_scheme == "http" or target_scheme == "https") or downgrade then
      return body
    end
    address = target
  end
end

return M
