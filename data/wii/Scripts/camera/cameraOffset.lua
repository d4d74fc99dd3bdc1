-- The camera offset while a USB camera is attached: the fade time in
-- seconds, the damper and the smallest offset factor.
function GetCameraDuration()
  return 1.0
end

function GetCameraDamper()
  return 40.0
end

function GetCamerMinOffsetFactor()
  return 0.5
end
