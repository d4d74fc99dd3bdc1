-- The demo disc's workout lists, each filled by one of the program's filters
-- (named through the ListManager table, which exists once this file has run).

local listOrder = { "list_short", "list_long", "list_top", "list_most", "list_last", "list_move" }
local filterKey = {
  list_short = "CFilterShorties",
  list_long  = "CFilterLongies",
  list_top   = "CFilterHighestRanking",
  list_most  = "CFilterMostPlayed",
  list_last  = "CFilterLastPlayed",
  list_move  = "CFilterMoveSupport",
}

function initLists()
  return listOrder
end

function getListNameKey(listId)
  return "list_name_" .. listId
end

function getFilter(listId)
  local key = filterKey[listId]
  if key == nil then return "" end
  return ListManager[key] or ""
end
