-- requires: the script search paths, the libraries and the front end's modules.
respath = kiv.get_resources_path()

-- After the modules linked into the executable: the resources folder, then the
-- installed mini-games in its extras folder, then the interpreter's defaults.
package.path = respath .. "/?.lua;" .. respath .. "/?;" .. respath .. "/extras/?;" .. package.path
package.cpath = respath .. "/?.so;" .. package.cpath

lfs = require("lfs")
json = require("dkjson")
http = require("socket.http")
require("globals")
require("game_menu")
