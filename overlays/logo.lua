-- LOGO.OVR: the opening logo of zidez.
--
-- Entry: zidez runs this chunk, then calls main(data, config_file_name,
-- path). The data image holds the logo's picture, one line of text a row,
-- '#' standing for a solid block. The logo is drawn on the bare screen and
-- stays at most 1.5 s; any key ends the wait and is discarded.

local WAIT_MS = 1500
local TOP, BOTTOM, LEFT, RIGHT = 5, 20, 14, 67
local BLOCK = "\xDB"

local function lines_of(text)
  local lines = {}
  for line in (text .. "\n"):gmatch("([^\n]*)\n") do
    lines[#lines + 1] = line
  end
  while #lines > 0 and lines[#lines] == "" do lines[#lines] = nil end
  return lines
end

local function centre(row, attr, text)
  local width = RIGHT - LEFT - 1
  if #text > width then text = text:sub(1, width) end
  zidez.put(row, LEFT + 1 + (width - #text) // 2, attr, text)
end

local function draw_box(attr)
  local inner = RIGHT - LEFT - 1
  zidez.put(TOP, LEFT, attr, "\xC9" .. string.rep("\xCD", inner) .. "\xBB")
  for row = TOP + 1, BOTTOM - 1 do
    zidez.put(row, LEFT, attr, "\xBA" .. string.rep(" ", inner) .. "\xBA")
  end
  zidez.put(BOTTOM, LEFT, attr, "\xC8" .. string.rep("\xCD", inner) .. "\xBC")
end

function main(data)
  local mono = zidez.monochrome()
  local box_attr = mono and 0x07 or 0x1F
  local art_attr = mono and 0x0F or 0x1E
  local text_attr = mono and 0x07 or 0x1B
  zidez.show_cursor(false)
  zidez.clear_screen()
  draw_box(box_attr)
  local art = lines_of(data)
  local row = TOP + 2
  for _, line in ipairs(art) do
    if row >= BOTTOM - 4 then break end
    centre(row, art_attr, (line:gsub("#", BLOCK)))
    row = row + 1
  end
  centre(BOTTOM - 4, text_attr, "ZRM Starter Kit - Halcyne - " .. zidez.get("version_text"))
  centre(BOTTOM - 2, box_attr, "menu front-end for programmable logic")
  zidez.wait_key(WAIT_MS)
  return zidez.STATE_MENU
end
